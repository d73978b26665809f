// SPDX-License-Identifier: MIT
#include "support/gated_clock.h"

namespace tavrin::testing {

bool GatedClock::waitForStop(ManualResetEvent& stop, Duration delay) {
    {
        std::unique_lock lock(mutex_);
        if (holding_) {
            waiting_ = true;
            released_ = false;
            ++waitNumber_;
            heldDelay_ = delay;
            changed_.notify_all();
            // The stop event has no way to wake this wait; look at it often.
            while (holding_ && !released_ && !stop.isSet()) changed_.wait_for(lock, std::chrono::milliseconds(1));
            waiting_ = false;
            released_ = false;
            changed_.notify_all();
        }
    }
    return time_.waitForStop(stop, delay);
}

void GatedClock::hold(bool holding) {
    {
        std::lock_guard lock(mutex_);
        holding_ = holding;
    }
    changed_.notify_all();
}

bool GatedClock::awaitHeldWait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return waiting_ && !released_; });
}

void GatedClock::release() {
    std::unique_lock lock(mutex_);
    if (!waiting_) return;
    released_ = true;
    changed_.notify_all();
    // Returns once that waiter has gone (it may be held at its next wait
    // already), so the next awaitHeldWait sees the next wait.
    const std::uint64_t number = waitNumber_;
    changed_.wait(lock, [&] { return !waiting_ || waitNumber_ != number; });
}

Clock::Duration GatedClock::heldDelay() const {
    std::lock_guard lock(mutex_);
    return heldDelay_;
}

}  // namespace tavrin::testing
