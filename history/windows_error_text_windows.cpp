// SPDX-License-Identifier: MIT
#include <windows.h>

#include "history/windows_error_text.h"

namespace tavrin::history {

// Asks the system for the code's message, trims the line break and full stop from its end, and
// falls back to the number.
std::string WindowsErrorText(unsigned long code) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    // A failed lookup gives length 0, hence an empty string.
    std::string out(text, length);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "Windows error " + std::to_string(code) : out;
}

}  // namespace tavrin::history
