// SPDX-License-Identifier: MIT
#include "engine/clock.h"

namespace tavrin {

Clock::TimePoint VirtualClock::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualClock::waitForStop(ManualResetEvent& stop, Duration delay) {
    if (stop.isSet()) return true;
    // advance() locks mutex_ itself, and std::mutex is not recursive, so this must be called
    // without holding it.
    advance(delay);
    return false;
}

void VirtualClock::advance(Duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
}

}  // namespace tavrin
