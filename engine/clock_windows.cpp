// SPDX-License-Identifier: MIT
#include "engine/clock.h"

#include "serial/high_resolution_timer_windows.h"

namespace tavrin {
namespace {

// Windows ends timed waits on its tick (15.6 ms unless a program asked for
// less), and a delay of the protocol must not grow by that. So the stop event
// is waited on until this long before the end, and the rest is slept on a
// high-resolution timer. A stop in that last stretch is seen at its end.
constexpr std::chrono::milliseconds kLastStretch{20};
static_assert(kLastStretch >= SteadyClock::kPrepareLead, "the preparation runs before the timer's stretch");

}  // namespace

bool SteadyClock::waitForStop(ManualResetEvent& stop, Duration delay) {
    return waitForStopPreparing(stop, delay, [] {});
}

bool SteadyClock::waitForStopPreparing(ManualResetEvent& stop, Duration delay, const std::function<void()>& prepare) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    if (stop.waitUntil(deadline - kLastStretch)) return true;
    prepare();
    thread_local HighResolutionTimer timer;
    timer.waitUntil(deadline);
    return stop.isSet();
}

}  // namespace tavrin
