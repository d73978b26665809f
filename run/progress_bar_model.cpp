// SPDX-License-Identifier: MIT
#include "run/progress_bar_model.h"

#include <algorithm>
#include <cmath>

#include "run/time_left.h"

namespace tavrin {

// Turns a download's plan and the engine's reports into the bar's position, its text and its byte
// counts. A report asks share(), which asks left(), which lowers left_ by the clock, so reading
// the bar also moves it. begin() sets the plan all of this is measured against, and end() freezes
// the time left.
const char* progressPhaseName(ProgressPhase phase) { return phase == ProgressPhase::Boot ? "boot" : "main"; }

int RunProgress::percent() const { return barPosition(100); }

int RunProgress::barPosition(int range) const {
    if (fraction >= 1) return range;
    // Rounds down and stops one step short: 0.999 of 100 steps gives 99, and a negative fraction
    // gives 0.
    return std::min(range - 1, int(std::floor(std::max(0.0, fraction) * range)));
}

std::string RunProgress::text() const { return ProgressBarText(percent(), secondsLeft); }

void ProgressBarModel::begin(const DownloadPlan& plan) {
    plan_ = plan;
    wait_.reset();
    bytes_ = {plan.path == DownloadPath::Boot ? ProgressPhase::Boot : ProgressPhase::Main, 0, 0};
    counting_ = true;
    complete_ = false;
    left_ = plan.estimatedSeconds;
}

void ProgressBarModel::bytes(const ProgressReport& report) { bytes_ = report; }

void ProgressBarModel::wait(const WorkerWait& wait) { wait_ = wait; }

void ProgressBarModel::end(bool complete) {
    // left() no longer reads the clock once counting_ is off, so the last reading is taken first.
    if (counting_) left();  // where the bar stops
    counting_ = false;
    if (complete) {
        complete_ = true;
        left_ = 0;
    }
}

double ProgressBarModel::left() {
    // With 40 seconds left, a new estimate of 45 keeps the 40.
    if (counting_) left_ = std::min(left_, SecondsLeft(plan_, wait_, clock_.now()));
    return left_;
}

double ProgressBarModel::share() {
    if (complete_) return 1;
    // Without an estimate there is nothing to divide by.
    if (plan_.estimatedSeconds <= 0) return 0;
    // Below whole until the download is complete, however the estimate ends.
    return std::clamp(1 - left() / plan_.estimatedSeconds, 0.0, std::nextafter(1.0, 0.0));
}

RunProgress ProgressBarModel::report(ProgressCause cause) {
    RunProgress p;
    p.cause = cause;
    p.phase = bytes_.phase;
    p.phaseTotal = bytes_.total;
    p.phaseSent = std::min(bytes_.sent, bytes_.total);
    // The bar's range (the Size packet's value) counts the section table
    // too, and so never quite fills: the image's own bytes do.
    p.imageTotal = std::uint64_t(plan_.bootLength) + plan_.dataBytes;
    // The engine counts bytes within a phase, so the boot section is added once it is behind: 4096
    // of boot and 1000 of main give 5096.
    const bool pastBoot = plan_.path != DownloadPath::Boot || bytes_.phase == ProgressPhase::Main;
    p.imageSent = std::min<std::uint64_t>(p.imageTotal, (pastBoot ? plan_.bootLength : 0) + bytes_.sent);
    p.fraction = share();
    if (counting_) p.secondsLeft = left_;
    return p;
}

}  // namespace tavrin
