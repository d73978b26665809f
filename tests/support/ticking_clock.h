// SPDX-License-Identifier: MIT
#pragma once
// Virtual time that stops at every tick of a period during the worker's
// waits to run a callback there, as a front end's timer would: a display
// asked at each tick is seen at every moment of a download, the long delays
// included. A write that runs past a tick ticks as soon as the next wait
// begins.

#include <functional>

#include "engine/clock.h"

namespace tavrin::testing {

class TickingClock final : public Clock {
public:
    TickingClock(VirtualClock& time, Duration period) : time_(time), period_(period), nextTick_(TimePoint{} + period) {}
    std::function<void()> onTick;

    TimePoint now() override { return time_.now(); }
    bool waitForStop(ManualResetEvent& stop, Duration delay) override {
        const TimePoint until = time_.now() + delay;
        while (nextTick_ <= until) {
            if (stop.isSet()) return true;
            if (nextTick_ > time_.now()) time_.advance(nextTick_ - time_.now());
            nextTick_ += period_;
            if (onTick) onTick();
        }
        if (stop.isSet()) return true;
        time_.advance(until - time_.now());
        return false;
    }

private:
    VirtualClock& time_;
    Duration period_;
    TimePoint nextTick_;
};

}  // namespace tavrin::testing
