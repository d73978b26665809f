// SPDX-License-Identifier: MIT
#include "serial/timer_lead.h"

#include <algorithm>

namespace tavrin {
namespace {

using namespace std::chrono_literals;

// The lead settles where about a fifth of the firings come before the
// deadline: most waits end within the timer's jitter of it, and only those
// few pay for a second wait. It moves in small steps (down by one, up by a
// quarter of one), so that the odd very late firing of a busy machine moves
// it little.
constexpr TimerLead::Duration kStepDown = 40us;
constexpr TimerLead::Duration kStepUp = kStepDown / 4;

}  // namespace

void TimerLead::learn(Duration late) {
    Duration::rep current = lead_.load(std::memory_order_relaxed);
    for (;;) {
        const Duration lead(current);
        const Duration next = std::clamp(late > lead ? lead + kStepUp : lead - kStepDown, Duration::zero(), kLongest);
        if (lead_.compare_exchange_weak(current, next.count(), std::memory_order_relaxed)) return;
    }
}

}  // namespace tavrin
