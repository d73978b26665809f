// SPDX-License-Identifier: MIT
#include "engine/progress_bar_model.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "engine/time_left.h"

namespace tavrin {

void ProgressBarModel::beginStart(const DownloadPlan& plan) {
    shown_ = {plan.downloadTotal, 0, true};
    plan_ = plan;
    engine_ = nullptr;
    counting_ = true;
}

void ProgressBarModel::follow(const DownloadPlan& plan, const DownloadEngine& engine) {
    plan_ = plan;
    engine_ = &engine;
}

void ProgressBarModel::end(bool complete) {
    counting_ = false;
    if (complete) shown_.position = shown_.range;
}

int ProgressBarModel::shift() const {
    int shift = 0;
    while ((shown_.range >> shift) > static_cast<std::uint32_t>(INT_MAX)) ++shift;
    return shift;
}

int ProgressBarModel::barRange() const { return static_cast<int>(shown_.range >> shift()); }

int ProgressBarModel::barPosition() const {
    return static_cast<int>(std::min(shown_.position, shown_.range) >> shift());
}

std::string ProgressBarModel::text() const {
    std::optional<double> left;
    if (counting_) left = engine_ ? SecondsLeft(plan_, *engine_, clock_.now()) : plan_.estimatedSeconds;
    return ProgressBarText(shown_.position, shown_.range, left);
}

}  // namespace tavrin
