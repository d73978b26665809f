// SPDX-License-Identifier: MIT
#include "run/time_left.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "protocol/download_steps.h"
#include "protocol/packets.h"

namespace tavrin {

// Works out a download's remaining time and words it for display. The wait's state finds its step
// row, the row tells how many blocks are gone, and SecondsRemaining gives the figure from which
// the current wait's elapsed part is taken.
double SecondsLeft(const DownloadPlan& plan, const std::optional<WorkerWait>& wait, Clock::TimePoint now) {
    if (!wait) return plan.estimatedSeconds;
    const std::int32_t s = wait->state;
    std::uint32_t blocksSent = 0;
    if (const StepRow* row = FindStep(s)) {
        // A run in place counts its blocks in the section's bytes; one that counts up, in its state.
        if (row->advance == StepAdvance::EachBlockInPlace)
            blocksSent = std::uint32_t((wait->sentInSection + kMaxBlockData - 1) / kMaxBlockData);
        // Here the state itself is the counter: three past the row's first state means three
        // blocks sent.
        if (row->advance == StepAdvance::EachBlockCountingUp) blocksSent = std::uint32_t(s - row->first);
    }
    const double waited = std::chrono::duration<double>(now - wait->since).count();
    const double delay = std::chrono::duration<double>(StepDelay(s)).count();
    // The clamp stops an overrunning wait from eating into later steps' time.
    return std::max(0.0, SecondsRemaining(plan, s, blocksSent) - std::clamp(waited, 0.0, delay));
}

std::string MinutesAndSeconds(double seconds) {
    // Rounded before the split, so 59.5 gives 1:00, not 0:60.
    const long s = seconds < 0 ? 0 : long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string ProgressBarText(int percent, std::optional<double> secondsLeft) {
    std::string text = std::to_string(percent) + "%";
    if (secondsLeft) text += "  " + MinutesAndSeconds(*secondsLeft) + " left";
    return text;
}

}  // namespace tavrin
