// SPDX-License-Identifier: MIT
#include "window/window_controller.h"

#include "engine/download_plan.h"
#include "engine/message_texts.h"
#include "window/window_texts.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin {

namespace {

// A failure's own text and why; the reason can carry a path or another
// program's name.
std::string OutcomeText(const RunEnd& end) {
    if (end.outcome == Outcome::Cancelled) {
        // Once End was out the device has every byte: the line says so, so
        // that nobody flashes the unit again or scraps it.
        if (end.message != text::kCancelledAfterEnd) return text::kDownloadCancelled;
        return std::string(text::kDownloadCancelledAfterEnd) + ": " + ShownText(end.reason);
    }
    std::string shown = ShownText(end.message);
    if (end.outcome != Outcome::Complete && !end.reason.empty()) shown += ": " + ShownText(end.reason);
    return shown;
}

}  // namespace

WindowController::WindowController(WindowView& view, SerialPort& port, Clock& clock, WindowRecords* records)
    : view_(view), progress_(clock), records_(records), engine_(std::make_unique<DownloadEngine>(*this, port, clock)) {}

WindowController::~WindowController() { Shutdown(); }

void WindowController::Shutdown() {
    if (!engine_) return;
    // From here the window's thread sees no engine: reports still in the
    // window's queue find nothing to do, and the bar's text no longer asks
    // for the time left.
    view_.runCountdown(false);
    progress_.end(false);
    std::unique_ptr<DownloadEngine> engine = std::move(engine_);
    if (engine->IsBusy()) engine->Cancel();
    engine.reset();  // joins the worker, which waits for nobody
}

void WindowController::Initialise() {
    DrawProgress();
    // Never Quit: an Enter at launch would close the window.
    view_.focusControl(imageLoaded_ ? Control::Download : Control::Open);
}

void WindowController::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (state_ != WindowState::Idle) return;
    const std::string path = view_.chooseImageFile();
    if (path.empty()) return;
    OpenImage(path);
}

void WindowController::OpenImage(const std::string& path) {
    if (state_ != WindowState::Idle) return;
    const ImageLoad load = engine_->LoadImageFile(path);
    switch (load.status) {
        case LoadStatus::Loaded:
            imagePath_ = path;
            product_.assign(load.product.data(), load.product.size());
            imageLoaded_ = true;
            load_ = load;
            view_.enableControl(Control::Download, true);
            // Both come from outside: a right-to-left override in the
            // product would show the rest of it reversed. A product that is
            // not UTF-8 is read as GB18030 where it decodes.
            view_.showImage(ShownText(imagePath_), ShownProductText(product_));
            view_.focusControl(Control::Download);
            break;
        case LoadStatus::CannotOpen:
            // Nothing to tell: the previous image stays loaded and shown.
            break;
        case LoadStatus::ChecksumMismatch:
        case LoadStatus::Invalid:
            // The reason can carry the path.
            view_.showMessage(text::kFileError, MessageButtons::Ok, ShownText(load.reason));
            break;
    }
}

void WindowController::OnBnClickedDownload() {
    if (state_ == WindowState::Busy && runKind_ == RunKind::Download) {
        AskToStop();
        return;
    }
    if (state_ != WindowState::Idle) return;
    const std::optional<std::string> port = view_.selectedPortText();
    if (!port) {
        ShowRefusal(EndWithoutRun(RunKind::Download, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    const DownloadPlan plan = engine_->LoadedPlan();
    RecordStart(RunKind::Download, *port);
    const StartResult start = engine_->StartDownload(*port);
    if (!start.started) {
        RecordEnd(start.refusal);
        ShowRefusal(start.refusal);
        return;
    }
    // The worker's reports come through the window's queue, after this.
    state_ = WindowState::Busy;
    runKind_ = RunKind::Download;
    view_.markProgressBar(BarMark::None);
    view_.runStarted(*port);
    progress_.beginStart(plan);
    progress_.follow(plan, *engine_);
    view_.runCountdown(true);
    DrawProgress();
    ShowBusy();
}

void WindowController::AskToStop() {
    state_ = WindowState::Asking;
    const MessageAnswer answer = view_.showMessage(text::kStopQuestion, MessageButtons::OkCancel, {});
    // The run may have ended while the question was up: its end took the
    // question away and put the window back.
    if (state_ != WindowState::Asking) return;
    if (answer != MessageAnswer::Ok) {
        state_ = WindowState::Busy;
        return;
    }
    state_ = WindowState::Stopping;
    view_.enableControl(Control::Download, false);
    engine_->Cancel();
}

void WindowController::OnBnClickedTest() {
    if (state_ != WindowState::Idle) return;
    const std::optional<std::string> port = view_.selectedPortText();
    if (!port) {
        ShowRefusal(EndWithoutRun(RunKind::Test, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    RecordStart(RunKind::Test, *port);
    const StartResult start = engine_->StartTest(*port);
    if (!start.started) {
        RecordEnd(start.refusal);
        ShowRefusal(start.refusal);
        return;
    }
    // One short write: the controls stay as they are.
    state_ = WindowState::Busy;
    runKind_ = RunKind::Test;
    view_.markProgressBar(BarMark::None);
    view_.runStarted(*port);
}

void WindowController::statusText(const std::string& text) {
    view_.post([this, text] {
        if (engine_) view_.setStatusText(text);
    });
}

void WindowController::progress(const ProgressReport& report) {
    view_.post([this, report] {
        if (!engine_) return;
        progress_.setRange(report.total);
        progress_.setPosition(report.sent);
        DrawProgress();
    });
}

void WindowController::ended(const RunEnd& end) {
    view_.post([this, end] { OnEnded(end); });
}

void WindowController::OnEnded(const RunEnd& end) {
    if (!engine_) return;
    RecordEnd(end);
    // A "STOP?" still open has nothing left to stop: it goes, answered Cancel.
    view_.closeOpenQuestions();
    runKind_ = end.kind;
    ShowEnded(end);
    // Busy until a failure's box is answered.
    if (end.outcome != Outcome::Complete && end.outcome != Outcome::Cancelled) ShowEnd(end);
    view_.runEnded();
    ShowIdle();
}

void WindowController::RecordStart(RunKind kind, const std::string& port) {
    if (!records_) return;
    if (kind == RunKind::Test) {
        records_->started("test", port, port, {}, nullptr, nullptr);
        return;
    }
    const DownloadPlan plan = engine_->LoadedPlan();
    records_->started("download", port, port, imagePath_, load_ ? &*load_ : nullptr, &plan);
}

void WindowController::RecordEnd(const RunEnd& end) {
    if (!records_) return;
    std::optional<std::int64_t> bytesSent;
    if (end.kind == RunKind::Download) bytesSent = std::int64_t(end.bytesSent);
    records_->ended(OutcomeName(end.outcome), end.message, end.reason, end.exitCode, bytesSent);
}

void WindowController::ShowRefusal(const RunEnd& refusal) {
    ShowOutcome(refusal);
    ShowEnd(refusal);
    state_ = WindowState::Idle;
}

void WindowController::ShowOutcome(const RunEnd& end) {
    // Until the next start, whoever comes back to the bench reads how the
    // last run ended; the bar's colour says the same from afar.
    view_.setStatusText(OutcomeText(end));
    if (end.outcome == Outcome::Complete) {
        view_.markProgressBar(end.kind == RunKind::Download ? BarMark::Complete : BarMark::None);
    } else {
        view_.markProgressBar(BarMark::Failed);
    }
}

void WindowController::ShowEnd(const RunEnd& end) {
    // The window may not close, nor start again, under the box.
    state_ = WindowState::ShowingEnd;
    // The reason can carry a path or another program's name.
    view_.showMessage(ShownText(end.message), MessageButtons::Ok, ShownText(end.reason));
}

void WindowController::ShowBusy() {
    view_.setDownloadText(text::kCancelCaption);
    view_.enableControl(Control::Quit, false);
    view_.enableControl(Control::PortList, false);
    view_.enableControl(Control::Open, false);
    view_.enableControl(Control::Test, false);
}

void WindowController::ShowEnded(const RunEnd& end) {
    // Shown before a failure's box, so the box is not read over a Cancel
    // button and a running countdown.
    if (end.kind == RunKind::Download) {
        view_.setDownloadText(text::kDownloadCaption);
        view_.runCountdown(false);
        progress_.end(end.outcome == Outcome::Complete);
        DrawProgress();
    }
    ShowOutcome(end);
}

void WindowController::ShowIdle() {
    state_ = WindowState::Idle;
    view_.enableControl(Control::Download, imageLoaded_);
    view_.enableControl(Control::Quit, true);
    view_.enableControl(Control::PortList, true);
    view_.enableControl(Control::Open, true);
    view_.enableControl(Control::Test, true);
    // The Download button was disabled for a moment at the end and lost the
    // focus; it gets it back, so Enter starts the next download.
    if (runKind_ == RunKind::Download && imageLoaded_) view_.focusControl(Control::Download);
}

bool WindowController::MayClose() {
    if (state_ != WindowState::Idle) {
        view_.beep();
        return false;
    }
    return true;
}

// The bar follows time as its text does.
void WindowController::OnCountdownTick() { DrawProgress(); }

std::string WindowController::progressText() const {
    return progress_.textVisible() ? progress_.text() : std::string();
}

void WindowController::DrawProgress() {
    view_.drawProgressBar(progress_.barRange(), progress_.barPosition());
    DrawProgressText();
}

void WindowController::DrawProgressText() { view_.drawProgressText(progress_.textVisible(), progress_.text()); }

}  // namespace tavrin
