// SPDX-License-Identifier: MIT
#pragma once
// How early to set a timer so that it fires at its deadline: a timer fires
// some time after its due time (a few hundred microseconds at best, more on a
// busy machine or under an emulation layer), and waiting out that lateness by
// spinning costs a core. Set early by what timers have been late lately, it
// mostly fires right at the deadline; one that fires before it is waited for
// once more, for what is left.

#include <atomic>
#include <chrono>

namespace tavrin {

class TimerLead {
public:
    using Duration = std::chrono::nanoseconds;

    // Beyond this a timer is too coarse for a lead to help (one that rounds
    // to the system tick).
    static constexpr Duration kLongest = std::chrono::milliseconds(2);

    Duration lead() const { return Duration(lead_.load(std::memory_order_relaxed)); }
    // One firing, `late` after the time it was set for. Thread-safe: the
    // timers of every thread teach one lead, as they share the system's timing.
    void learn(Duration late);

private:
    std::atomic<Duration::rep> lead_{0};
};

}  // namespace tavrin
