// SPDX-License-Identifier: MIT
#pragma once
// A manual-reset event: once set it stays set (and releases every waiter)
// until reset. Timed waits use the monotonic clock.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavrin {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}

    void set();
    void reset();
    bool isSet() const;

    void wait();
    // True when the event was set before the deadline; never returns false early.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    bool waitFor(std::chrono::steady_clock::duration timeout) {
        return waitUntil(std::chrono::steady_clock::now() + timeout);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace tavrin
