// SPDX-License-Identifier: MIT
#pragma once
// The console control handler that StopSignals registers on Windows, for
// tests: the console closing, logoff and shutdown cannot be caused from a
// program, so tests call it as the system would.

#include <windows.h>

namespace tavrin {

BOOL WINAPI ConsoleControlHandler(DWORD event);

}  // namespace tavrin
