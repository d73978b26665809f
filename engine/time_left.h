// SPDX-License-Identifier: MIT
#pragma once
// The time a download has left, counted down while the worker waits: the
// plan's figure for the step the worker waits for, less the part of that
// wait already gone. Every progress display asks it, so the command line and
// the window agree, move during the long delays too, and are right however
// seldom they ask.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"

namespace tavrin {

// Seconds still to come at `now` for the download `engine` runs by `plan`;
// the whole estimate before its worker has waited once.
double SecondsLeft(const DownloadPlan& plan, const DownloadEngine& engine, Clock::TimePoint now);

// "m:ss", to the nearest second; a negative time is 0:00.
std::string MinutesAndSeconds(double seconds);

// The progress bar's text in both windows: "42%", and "42%  1:05 left" while
// a download runs (`secondsLeft` given).
std::string ProgressBarText(int percent, std::optional<double> secondsLeft);

}  // namespace tavrin
