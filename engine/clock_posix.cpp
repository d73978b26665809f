#include "engine/clock.h"

namespace tavrin {

bool SteadyClock::waitForStop(ManualResetEvent& stop, Duration delay) {
    return stop.waitUntil(std::chrono::steady_clock::now() + delay);
}

}  // namespace tavrin
