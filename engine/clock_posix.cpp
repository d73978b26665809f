// SPDX-License-Identifier: MIT
#include "engine/clock.h"

namespace tavrin {

bool SteadyClock::waitForStop(ManualResetEvent& stop, Duration delay) {
    return stop.waitUntil(std::chrono::steady_clock::now() + delay);
}

bool SteadyClock::waitForStopPreparing(ManualResetEvent& stop, Duration delay, const std::function<void()>& prepare) {
    // Both waits share this deadline, so the preparation's time comes out of the delay: of 50 ms,
    // 30 pass first, and a 4 ms prepare leaves 16.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    if (stop.waitUntil(deadline - kPrepareLead)) return true;
    prepare();
    return stop.waitUntil(deadline);
}

}  // namespace tavrin
