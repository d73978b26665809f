#include "cli/console_window.h"

#include <algorithm>
#include <cstdio>

#include "protocol/download_states.h"

namespace tavrin::cli {
namespace {

std::string clockText(double seconds) {
    const long s = seconds < 0 ? 0 : long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

ConsoleWindow::ConsoleWindow(ConsoleDisplay& display, std::size_t index, std::string label, std::string portName)
    : display_(display), index_(index), label_(std::move(label)), portName_(std::move(portName)) {}

void ConsoleWindow::follow(const DownloadPlan& plan, const StateRecord& record) {
    std::lock_guard lock(mutex_);
    plan_ = plan;
    record_ = &record;
    started_ = std::chrono::steady_clock::now();
    progressShown_ = true;  // elapsed time from the start, before any byte counts
}

void ConsoleWindow::setStatusText(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        if (text == lastStatus_) return;
        lastStatus_ = text;
    }
    display_.line(labelled(text));
}

void ConsoleWindow::setProgressRange(std::uint32_t high) {
    std::lock_guard lock(mutex_);
    range_ = high;
}

void ConsoleWindow::setProgressPosition(std::uint32_t position) {
    std::lock_guard lock(mutex_);
    position_ = position;
    progressShown_ = true;
    drawProgress();
}

void ConsoleWindow::refresh() {
    std::lock_guard lock(mutex_);
    if (progressShown_ && display_.terminal()) drawProgress();
}

void ConsoleWindow::drawProgress() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    double left = 0;
    if (record_) {
        const std::int32_t s = record_->m_nState.load();
        if (s != lastState_) {
            lastState_ = s;
            stateSince_ = now;
        }
        std::uint32_t blocksSent = 0;
        if (s == state::kBootBlocks) blocksSent = (record_->m_nSentInSection.load() + 1023) / 1024;
        if (s >= state::kFirstBlock && s < state::kEntryBreak) blocksSent = std::uint32_t(s - state::kFirstBlock);
        const double atStateStart = SecondsRemaining(plan_, s, blocksSent);
        const double waited = std::chrono::duration<double>(now - stateSince_).count();
        const double delay = std::chrono::duration<double>(DelayBeforeState(s)).count();
        left = atStateStart - std::min(waited, delay);
    }
    const std::uint32_t shown = position_ > range_ ? range_ : position_;
    const int percent = range_ == 0 ? 0 : int(std::uint64_t(shown) * 100 / range_);
    char text[160];
    std::snprintf(text, sizeof text, "%3d%%  %u/%u bytes  %s elapsed  %s left", percent, shown, range_,
                  clockText(elapsed).c_str(), clockText(left).c_str());
    display_.progress(index_, labelled(text), percent / 10);
}

std::string ConsoleWindow::labelled(const std::string& text) const { return label_.empty() ? text : label_ + ": " + text; }

void ConsoleWindow::message(const std::string& text) { display_.message(labelled(text)); }

MessageAnswer ConsoleWindow::messageBox(const std::string& text, MessageButtons, const std::string& detail) {
    // The fixed text stays a line of its own, as scripts look for it; the
    // reason follows on the next.
    message(text);
    if (!detail.empty()) message(detail);
    return MessageAnswer::Ok;
}

}  // namespace tavrin::cli
