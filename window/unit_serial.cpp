// SPDX-License-Identifier: MIT
#include "window/unit_serial.h"

#include "history/free_text.h"
#include "text/shown_text.h"

namespace tavrin {

std::string CleanSerial(std::string_view typed) {
    while (!typed.empty() && (typed.back() == '\r' || typed.back() == '\n' || typed.back() == ' ')) typed.remove_suffix(1);
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    return std::string(typed);
}

std::string SerialProblem(std::string_view serial) {
    if (const std::string tooLong = history::FreeTextTooLong(serial); !tooLong.empty()) return "it is " + tooLong;
    // What the window would have to escape is what does not print: control
    // characters, bytes that are not UTF-8, reordering marks.
    if (ShownText(serial) != serial) return "it holds characters that do not print (" + ShownText(serial) + ")";
    return "";
}

}  // namespace tavrin
