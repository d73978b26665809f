// SPDX-License-Identifier: MIT
#pragma once
// The time a download has left, counted down while the worker waits: the
// plan's figure for the step the worker waits for, less the part of that
// wait already gone. The run's progress reports carry it, so the command
// line and the window agree, move during the long delays too, and are right
// however seldom they are drawn.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/download_plan.h"
#include "engine/engine_reports.h"

namespace tavrin {

// Seconds still to come at `now` for a download by `plan` whose worker waits
// as `wait` says; the whole estimate before its worker has waited once.
double SecondsLeft(const DownloadPlan& plan, const std::optional<WorkerWait>& wait, Clock::TimePoint now);

// "m:ss", to the nearest second; a negative time is 0:00.
std::string MinutesAndSeconds(double seconds);

// The progress bar's text in both windows: "42%", and "42%  1:05 left" while
// a download runs (`secondsLeft` given).
std::string ProgressBarText(int percent, std::optional<double> secondsLeft);

}  // namespace tavrin
