// SPDX-License-Identifier: MIT
#include "engine/time_left.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "protocol/download_states.h"
#include "protocol/packets.h"

namespace tavrin {

double SecondsLeft(const DownloadPlan& plan, const DownloadEngine& engine, Clock::TimePoint now) {
    const std::optional<WorkerWait> wait = engine.CurrentWait();
    if (!wait) return plan.estimatedSeconds;
    const std::int32_t s = wait->state;
    std::uint32_t blocksSent = 0;
    // Rounds up, so a partly filled last block counts as sent: n full blocks and one more byte
    // give n + 1.
    if (s == state::kBootBlocks) blocksSent = std::uint32_t((engine.record().m_nSentInSection.load() + kMaxBlockData - 1) / kMaxBlockData);
    // In the block phase the state number is the counter: kFirstBlock + 3 means three blocks are
    // out.
    if (s >= state::kFirstBlock && s < state::kEntryBreak) blocksSent = std::uint32_t(s - state::kFirstBlock);
    const double waited = std::chrono::duration<double>(now - wait->since).count();
    const double delay = std::chrono::duration<double>(DelayBeforeState(s)).count();
    // The plan's figure includes the whole delay before this step. With 30 s remaining, a 2 s
    // delay and 5 s waited, only 2 s come off, giving 28.
    return std::max(0.0, SecondsRemaining(plan, s, blocksSent) - std::clamp(waited, 0.0, delay));
}

int PercentOf(std::uint32_t position, std::uint32_t range) {
    if (range == 0) return 0;
    // Multiplied in 64 bits: 50,000,000 * 100 no longer fits in 32.
    return int(std::uint64_t(std::min(position, range)) * 100 / range);
}

std::string MinutesAndSeconds(double seconds) {
    // Rounded before the split, so 59.6 becomes 60 and prints as 1:00.
    const long s = seconds < 0 ? 0 : long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string ProgressBarText(std::uint32_t position, std::uint32_t range, std::optional<double> secondsLeft) {
    std::string text = std::to_string(PercentOf(position, range)) + "%";
    if (secondsLeft) text += "  " + MinutesAndSeconds(*secondsLeft) + " left";
    return text;
}

}  // namespace tavrin
