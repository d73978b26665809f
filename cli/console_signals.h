#pragma once
// Signals of the command line.
//
// Ctrl-C, SIGTERM and SIGHUP for the long-running commands (on Windows
// Ctrl-C, Ctrl-Break and the console closing): while a StopSignals lives,
// those do not kill the process but call `onStop` once, on a thread of its
// own. A closed terminal (SIGHUP) must not leave a device half-written by a
// killed process any more than Ctrl-C may. Create it before any other thread,
// so every thread inherits the blocked signals.

#include <atomic>
#include <functional>
#include <thread>

namespace tavrin::cli {

// A reader that went away (`| head -1`) must not kill a download midway:
// with SIGPIPE ignored a write to it just fails. Call first thing in main,
// before any thread exists, so no thread can take the signal's default.
void IgnoreBrokenPipes();

class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();  // restores the signal mask of the creating thread
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool received() const { return received_.load(); }
    // What a stop signal does: calls `onStop` the first time only.
    void stop() {
        if (!received_.exchange(true) && onStop_) onStop_();
    }

private:
    std::function<void()> onStop_;
    std::atomic<bool> received_{false};
    std::thread thread_;
};

}  // namespace tavrin::cli
