// SPDX-License-Identifier: MIT
#include "engine/progress_bar_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/time_left.h"

namespace tavrin {

const char* progressPhaseName(ProgressPhase phase) { return phase == ProgressPhase::Boot ? "boot" : "main"; }

void ProgressBarModel::report(const ProgressReport& report) { bytes_ = report; }

// Sets left_ back to the full estimate, because left() can only lower it and would otherwise keep
// the previous run's smaller value.
void ProgressBarModel::beginStart(const DownloadPlan& plan) {
    plan_ = plan;
    engine_ = nullptr;
    bytes_ = {plan.path == DownloadPath::Boot ? ProgressPhase::Boot : ProgressPhase::Main, 0, 0};
    textVisible_ = true;
    counting_ = true;
    complete_ = false;
    left_ = plan.estimatedSeconds;
}

// Only a pointer to the engine is kept, so the engine must stay alive until end() or beginStart()
// clears it.
void ProgressBarModel::follow(const DownloadPlan& plan, const DownloadEngine& engine) {
    plan_ = plan;
    engine_ = &engine;
}

void ProgressBarModel::end(bool complete) {
    // Must come before counting_ is cleared: after that left() just returns the stored value.
    if (counting_) left();  // where the bar stops
    counting_ = false;
    engine_ = nullptr;
    if (complete) {
        complete_ = true;
        left_ = 0;
    }
}

double ProgressBarModel::left() const {
    if (counting_) {
        const double now = engine_ ? SecondsLeft(plan_, *engine_, clock_.now()) : plan_.estimatedSeconds;
        left_ = std::min(left_, now);
    }
    return left_;
}

double ProgressBarModel::share() const {
    if (complete_) return 1;
    if (plan_.estimatedSeconds <= 0) return 0;
    // With 200 s estimated and 50 s left, 1 - 50/200 gives 0.75: 75 percent, bar position 750.
    return std::clamp(1 - left() / plan_.estimatedSeconds, 0.0, 1.0);
}

int ProgressBarModel::percent() const {
    if (complete_) return 100;
    // Once the last wait has run out the share can reach 1 before end(true) is called; the cap
    // holds the figure at 99 until then.
    return std::min(99, int(std::floor(share() * 100)));
}

int ProgressBarModel::barPosition() const {
    if (complete_) return kBarRange;
    return std::min(kBarRange - 1, int(std::floor(share() * kBarRange)));
}

double ProgressBarModel::secondsLeft() const { return counting_ ? left() : 0; }

std::string ProgressBarModel::text() const {
    // The percent first: it brings the time left up to now.
    const int shown = percent();
    return ProgressBarText(shown, counting_ ? std::optional<double>(left_) : std::nullopt);
}

}  // namespace tavrin
