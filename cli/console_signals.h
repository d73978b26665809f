#pragma once
// Ctrl-C and SIGTERM for the long-running commands: while a StopSignals
// lives, those signals do not kill the process but call `onStop` once, on a
// thread of its own. Create it before any other thread, so every thread
// inherits the blocked signals.

#include <atomic>
#include <functional>
#include <thread>

namespace tavrin::cli {

class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();  // restores the signal mask of the creating thread
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool received() const { return received_.load(); }

private:
    std::function<void()> onStop_;
    std::atomic<bool> received_{false};
    std::thread thread_;
};

}  // namespace tavrin::cli
