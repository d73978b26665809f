// SPDX-License-Identifier: MIT
#include "window/window_controller.h"

#include "engine/message_texts.h"
#include "text/shown_text.h"

namespace tavrin {

WindowController::WindowController(WindowView& view, SerialPort& port, Clock& clock)
    : view_(view), progress_(clock), engine_(std::make_unique<DownloadEngine>(*this, port, clock)) {
    // The worker's thread reports its end; the window turns idle on its own thread.
    engine_->SetIdleListener([this] { view_.postIdleCheck(); });
}

WindowController::~WindowController() { Shutdown(); }

void WindowController::Shutdown() {
    if (!engine_) return;
    // From here the window's thread sees no engine (an idle check served
    // meanwhile does nothing) and the bar's text no longer asks it for the
    // time left; the engine is stopped and ended on the helper thread alone.
    view_.runCountdown(false);
    progress_.end(false);
    std::unique_ptr<DownloadEngine> engine = std::move(engine_);
    // The engine's threads may be waiting for the window: serve them while
    // the engine stops and joins them.
    CallEngine([&engine] {
        if (engine->IsBusy()) engine->Cancel();
        engine.reset();
    });
}

bool WindowController::Initialise() {
    DrawProgress();
    return engine_->Initialise();
}

void WindowController::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (engine_->IsBusy()) return;
    const std::string path = view_.chooseImageFile();
    if (path.empty()) return;
    const ImageLoad load = engine_->LoadImageFile(path);
    switch (load.status) {
        case LoadStatus::Loaded:
            imagePath_ = path;
            product_.assign(load.product.data(), load.product.size());
            imageLoaded_ = true;
            view_.enableControl(Control::Download, true);
            // Both come from outside: a right-to-left override in the
            // product would show the rest of it reversed.
            view_.showImage(ShownText(imagePath_), ShownText(product_));
            break;
        case LoadStatus::CannotOpen:
            // Nothing to tell: the previous image stays loaded and shown.
            break;
        case LoadStatus::ChecksumMismatch:
        case LoadStatus::Invalid:
            messageBox(text::kFileError, MessageButtons::Ok);
            break;
    }
}

void WindowController::OnBnClickedDownload() {
    if (engine_->IsBusy()) {
        CallEngine([this] { engine_->RequestCancel(); });
        CheckIdle();
        return;
    }
    const StateRecord& record = engine_->record();
    const DownloadPlan plan = PlanDownload(record.m_header, record.m_bFamilyMatch);
    startingPlan_ = plan;
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = engine_->StartDownload(); });
    if (result != StartResult::Started) {
        startingPlan_.reset();
        return;
    }
    BeginShownStart();
    progress_.follow(plan, *engine_);
    view_.runCountdown(true);
    DrawProgressText();
    downloadRun_ = true;
    view_.enableControl(Control::Open, false);
    CheckIdle();
}

void WindowController::OnBnClickedTest() {
    if (engine_->IsBusy()) return;
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = engine_->StartTest(); });
    if (result == StartResult::Started) CheckIdle();
}

void WindowController::BeginShownStart() {
    if (!startingPlan_) return;
    progress_.beginStart(*startingPlan_);
    startingPlan_.reset();
    DrawProgress();
}

void WindowController::CallEngine(const std::function<void()>& call) {
    const bool nested = inEngineCall_;
    inEngineCall_ = true;
    view_.runWhileServing(call);
    inEngineCall_ = nested;
}

void WindowController::CheckIdle() {
    if (!engine_ || engine_->IsBusy()) return;
    ShowIdle();
}

void WindowController::ShowIdle() {
    // However the worker ended (completion, Cancel, a failed reopen or write),
    // the window is idle once it is gone. A "STOP?" still open has nothing
    // left to stop: it goes, answered Cancel.
    view_.closeOpenQuestions();
    view_.setDownloadText(text::kDownloadCaption);
    view_.enableControl(Control::Download, imageLoaded_);
    view_.enableControl(Control::Quit, true);
    view_.enableControl(Control::PortList, true);
    view_.enableControl(Control::Open, true);
    if (downloadRun_) {
        downloadRun_ = false;
        view_.runCountdown(false);
        progress_.end(engine_->Outcome() == DownloadOutcome::Complete);
        DrawProgress();
        // The Download button was disabled for a moment at the end and lost
        // the focus; it gets it back, so Enter starts the next download.
        if (imageLoaded_) view_.focusDownloadButton();
    }
}

bool WindowController::MayClose() {
    // Closing ends the program while a worker still uses this window.
    if (inEngineCall_ || (engine_ && engine_->IsBusy())) {
        view_.beep();
        return false;
    }
    return true;
}

void WindowController::OnCountdownTick() { DrawProgressText(); }

std::string WindowController::progressText() const {
    return progress_.textVisible() ? progress_.text() : std::string();
}

void WindowController::DrawProgress() {
    view_.drawProgressBar(progress_.barRange(), progress_.barPosition());
    DrawProgressText();
}

void WindowController::DrawProgressText() { view_.drawProgressText(progress_.textVisible(), progress_.text()); }

void WindowController::setStatusText(const std::string& text) {
    view_.runOnWindowThread([this, &text] { view_.setStatusText(text); });
}

void WindowController::setProgressRange(std::uint32_t high) {
    view_.runOnWindowThread([this, high] {
        BeginShownStart();
        progress_.setRange(high);
        DrawProgress();
    });
}

void WindowController::setProgressPosition(std::uint32_t position) {
    view_.runOnWindowThread([this, position] {
        BeginShownStart();
        progress_.setPosition(position);
        DrawProgress();
    });
}

void WindowController::enableDownloadButton(bool enabled) {
    view_.runOnWindowThread([this, enabled] { view_.enableControl(Control::Download, enabled); });
}

void WindowController::setDownloadButtonText(const std::string& text) {
    view_.runOnWindowThread([this, &text] { view_.setDownloadText(text); });
}

void WindowController::enableQuitButton(bool enabled) {
    view_.runOnWindowThread([this, enabled] { view_.enableControl(Control::Quit, enabled); });
}

void WindowController::enablePortList(bool enabled) {
    view_.runOnWindowThread([this, enabled] { view_.enableControl(Control::PortList, enabled); });
}

std::optional<std::string> WindowController::selectedPortText() {
    std::optional<std::string> port;
    view_.runOnWindowThread([this, &port] { port = view_.selectedPortText(); });
    return port;
}

MessageAnswer WindowController::messageBox(const std::string& text, MessageButtons buttons,
                                           const std::string& detail) {
    MessageAnswer answer = MessageAnswer::Cancel;
    // The reason can carry a path or another program's name.
    const std::string shownText = ShownText(text), shownDetail = ShownText(detail);
    view_.runOnWindowThread([&] { answer = view_.showMessage(shownText, buttons, shownDetail); });
    return answer;
}

}  // namespace tavrin
