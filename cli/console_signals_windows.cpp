#include <windows.h>

#include <mutex>

#include "cli/console_signals.h"
#include "cli/console_signals_windows.h"

namespace tavrin::cli {
namespace {

// Console control events come on a thread the system starts for each; there
// is one handler for the process, so it reaches the StopSignals alive now
// through these.
std::mutex gMutex;
StopSignals* gActive = nullptr;
// Set when the active StopSignals goes: the work it stopped has finished.
HANDLE gFinished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

// Windows ends the process once a handler for a closing console returns
// (or after about 5 s): the port must be closed by then.
constexpr DWORD kCloseGraceMs = 4500;

}  // namespace

BOOL WINAPI ConsoleControlHandler(DWORD event) {
    {
        std::lock_guard lock(gMutex);
        // None: the event came as the last one went, and is dropped as on POSIX.
        if (!gActive) return TRUE;
        gActive->stop();
    }
    // Ctrl-C and Ctrl-Break let the program go on to its end; the others
    // (console closed, logoff, shutdown) end it once this returns.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && gFinished) ::WaitForSingleObject(gFinished, kCloseGraceMs);
    return TRUE;
}

// Windows has no SIGPIPE: a write to a reader that went away just fails.
void IgnoreBrokenPipes() {}

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    {
        std::lock_guard lock(gMutex);
        gActive = this;
        if (gFinished) ::ResetEvent(gFinished);
    }
    ::SetConsoleCtrlHandler(ConsoleControlHandler, TRUE);
}

StopSignals::~StopSignals() {
    // A handler held for a closing console is let go before the handler is
    // removed: the system may keep its handler list locked while one runs.
    {
        std::lock_guard lock(gMutex);
        if (gActive == this) gActive = nullptr;
        if (gFinished) ::SetEvent(gFinished);
    }
    ::SetConsoleCtrlHandler(ConsoleControlHandler, FALSE);
}

}  // namespace tavrin::cli
