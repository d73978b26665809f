// SPDX-License-Identifier: MIT
#include "console/terminal.h"

#include <windows.h>

#include <cstdlib>

namespace tavrin {
namespace {

UINT gOriginalCodePage = 0;

// The code page belongs to the console, which outlives the program.
void RestoreCodePage() {
    if (gOriginalCodePage != 0) ::SetConsoleOutputCP(gOriginalCodePage);
}

}  // namespace

bool StdoutIsTerminal() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !out || !::GetConsoleMode(out, &mode)) return false;  // a file or a pipe
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    // Consoles older than Windows 10 refuse it, and get plain lines.
    return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void UseUtf8Console() {
    const UINT current = ::GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;  // no console, or already
    gOriginalCodePage = current;
    std::atexit(RestoreCodePage);
}

}  // namespace tavrin
