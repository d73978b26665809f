// SPDX-License-Identifier: MIT
#pragma once
// Virtual time that a test can stop at any wait of the worker: while held,
// each wait blocks until the test releases it (then the time moves on by the
// delay, as with VirtualClock) or until its stop event is set.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/clock.h"

namespace tavrin::testing {

class GatedClock final : public Clock {
public:
    explicit GatedClock(VirtualClock& time) : time_(time) {}

    TimePoint now() override { return time_.now(); }
    bool waitForStop(ManualResetEvent& stop, Duration delay) override;

    // Holding starts with the next wait; letting go releases every wait.
    void hold(bool holding);
    // Blocks until a wait is held; true when one is.
    bool awaitHeldWait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lets the held wait run out its delay.
    void release();
    Duration heldDelay() const;

private:
    VirtualClock& time_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool waiting_ = false;
    bool released_ = false;
    std::uint64_t waitNumber_ = 0;
    Duration heldDelay_{};
};

}  // namespace tavrin::testing
