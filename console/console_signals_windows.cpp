// SPDX-License-Identifier: MIT
#include <windows.h>

#include "console/console_signals.h"
#include "console/console_signals_windows.h"
#include "console/stop_signal_dispatch.h"

namespace tavrin {
namespace {

// Set while no command's work runs: the work a signal stopped has finished.
HANDLE gIdle = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);

// Windows ends the process once a handler for a closing console returns
// (or after about 5 s): the port must be closed by then.
constexpr DWORD kCloseGraceMs = 4500;

}  // namespace

// Console control events come on a thread the system starts for each.
BOOL WINAPI ConsoleControlHandler(DWORD event) {
    const bool told = DeliverStopSignal();
    // Ctrl-C and Ctrl-Break let the program go on to its end; the others
    // (console closed, logoff, shutdown) end it once this returns.
    if (told && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && gIdle) ::WaitForSingleObject(gIdle, kCloseGraceMs);
    return TRUE;
}

// Windows has no SIGPIPE: a write to a reader that went away just fails.
void IgnoreBrokenPipes() {}

void HoldStopSignals() { ::SetConsoleCtrlHandler(ConsoleControlHandler, TRUE); }

void MarkStopWork(bool running) {
    if (!gIdle) return;
    if (running) {
        ::ResetEvent(gIdle);
    } else {
        ::SetEvent(gIdle);
    }
}

}  // namespace tavrin
