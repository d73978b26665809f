// SPDX-License-Identifier: MIT
#include "support/recording_window.h"

namespace tavrin::testing {

// Records reports as log lines plus typed lists, all under one mutex, and the getters return
// copies taken under it. Logged reports go through record, which changes the state and the log
// together and then calls the hook unlocked, so a hook may call the getters.
void RecordingWindow::statusText(const std::string& text) {
    record("status " + text, [&] { statuses_.push_back(text); });
}

void RecordingWindow::progress(const ProgressReport& report) {
    bool newBar = false;
    {
        std::lock_guard lock(mutex_);
        // A bar starts over on the first report, after an end, or when phase or total changes. The
        // lock is released before record, which takes the same non-recursive mutex.
        newBar = !last_ || afterEnd_ || last_->phase != report.phase || last_->total != report.total;
        afterEnd_ = false;
    }
    // For a total of 1000, reports of 0 and 500 sent log "range 1000", "position 0", "position
    // 500".
    if (newBar) record("range " + std::to_string(report.total), [] {});
    record("position " + std::to_string(report.sent), [&] {
        last_ = report;
        positions_.push_back(report.sent);
    });
}

void RecordingWindow::waiting(const WorkerWait& wait) {
    std::lock_guard lock(mutex_);
    // Bypasses record, so a wait runs no hook and leaves idle() as it was.
    wait_ = wait;
}

std::optional<WorkerWait> RecordingWindow::lastWait() const {
    std::lock_guard lock(mutex_);
    return wait_;
}

void RecordingWindow::ended(const RunEnd& end) {
    record(std::string("end ") + OutcomeName(end.outcome), [&] {
        ends_.push_back(end);
        // Without this, a second run with the same phase and total would log no new range.
        afterEnd_ = true;
        // Only failures add a message and a detail, so these lists can be shorter than ends_ and
        // their indexes need not match.
        if (end.outcome != Outcome::Complete && end.outcome != Outcome::Cancelled) {
            messages_.push_back(end.message);
            details_.push_back(end.reason);
        }
    });
}

void RecordingWindow::selectPort(std::optional<std::string> port) {
    std::lock_guard lock(mutex_);
    port_ = std::move(port);
}

std::string RecordingWindow::selectedPort() const {
    std::lock_guard lock(mutex_);
    return port_.value_or("");
}

void RecordingWindow::onOperation(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    operationHook_ = std::move(hook);
}

std::vector<std::string> RecordingWindow::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> RecordingWindow::statusTexts() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

std::vector<std::string> RecordingWindow::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingWindow::messageDetails() const {
    std::lock_guard lock(mutex_);
    return details_;
}

std::vector<RunEnd> RecordingWindow::ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
}

std::vector<std::uint32_t> RecordingWindow::positions() const {
    std::lock_guard lock(mutex_);
    return positions_;
}

std::string RecordingWindow::status() const {
    std::lock_guard lock(mutex_);
    return statuses_.empty() ? std::string() : statuses_.back();
}

std::uint32_t RecordingWindow::progressRange() const {
    std::lock_guard lock(mutex_);
    // last_ outlives the run's end, so the final figures stay readable until the next progress.
    return last_ ? last_->total : 0;
}

std::uint32_t RecordingWindow::progressPosition() const {
    std::lock_guard lock(mutex_);
    return last_ ? last_->sent : 0;
}

bool RecordingWindow::idle() const {
    std::lock_guard lock(mutex_);
    // rfind from position 0 matches only at the start of the entry.
    return log_.empty() || log_.back().rfind("end ", 0) == 0;
}

}  // namespace tavrin::testing
