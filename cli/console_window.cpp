// SPDX-License-Identifier: MIT
#include "cli/console_window.h"

#include <algorithm>
#include <cstdio>

#include "engine/exit_codes.h"
#include "run/progress_bar_model.h"
#include "run/time_left.h"
#include "text/shown_text.h"

namespace tavrin::cli {

ConsoleWindow::ConsoleWindow(ConsoleDisplay& display, Clock& clock, std::size_t index, std::string label,
                             std::string portName)
    : PortView(std::move(portName)),
      display_(display),
      clock_(clock),
      index_(index),
      label_(std::move(label)) {}

void ConsoleWindow::imageChecked(const std::string&, const ImageLoad& load, const DownloadPlan&) {
    // A refused image is said once for every port, by the command.
    if (load.status != LoadStatus::Loaded) return;
    std::lock_guard lock(mutex_);
    started_ = clock_.now();
    progressShown_ = true;  // elapsed time from the start, before any byte counts
}

void ConsoleWindow::statusText(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        if (text == lastStatus_) return;
        lastStatus_ = text;
    }
    display_.line(labelled(text));
}

void ConsoleWindow::progress(const RunProgress& progress) {
    std::lock_guard lock(mutex_);
    switch (progress.cause) {
        case ProgressCause::Bytes: progressShown_ = true; break;
        // The percent moves with time: off a terminal too, a line at each tenth.
        case ProgressCause::Time: break;
        // Only now may the line say 100 %; a run that ended otherwise stays
        // where it stopped.
        case ProgressCause::End:
            if (progress.fraction < 1) return;
            break;
    }
    if (progressShown_) drawProgress(progress);
}

void ConsoleWindow::drawProgress(const RunProgress& progress) {
    const Clock::TimePoint now = clock_.now();
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const int percent = progress.percent();
    char text[160];
    std::snprintf(text, sizeof text, "%3d%%  %s %u/%u bytes  %s elapsed  %s left", percent,
                  progressPhaseName(progress.phase), progress.phaseSent, progress.phaseTotal,
                  MinutesAndSeconds(elapsed).c_str(), MinutesAndSeconds(progress.secondsLeft.value_or(0)).c_str());
    display_.progress(index_, labelled(text), percent / 10);
}

std::string ConsoleWindow::labelled(const std::string& text) const { return label_.empty() ? text : label_ + ": " + text; }

// A message's reason can carry a path or another program's name.
void ConsoleWindow::message(const std::string& text) { display_.message(labelled(ShownText(text))); }

void ConsoleWindow::report(const std::string& text) { display_.line(text); }

namespace {

bool Failed(const RunEnd& end) { return end.outcome != Outcome::Complete && end.outcome != Outcome::Cancelled; }

}  // namespace

void ConsoleWindow::tell(const RunEnd& end) {
    message(end.message);
    if (!end.reason.empty()) message(end.reason);
}

void ConsoleWindow::ended(const RunEnd& end) {
    {
        std::lock_guard lock(mutex_);
        endTold_ = true;
    }
    if (Failed(end)) tell(end);
}

void ConsoleWindow::finished(const RunEnd& end) {
    bool told = false;
    {
        std::lock_guard lock(mutex_);
        told = endTold_;
        endTold_ = false;
    }
    // A refused image is said once for every port, by the command.
    if (end.exitCode == kExitImageRefused) return;
    if (end.outcome == Outcome::Cancelled) {
        tell(end);  // a cancel after End says that the device has the image
    } else if (Failed(end) && !told) {
        tell(end);  // refused at the start
    }
}

}  // namespace tavrin::cli
