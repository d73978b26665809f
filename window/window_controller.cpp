// SPDX-License-Identifier: MIT
#include "window/window_controller.h"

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

WindowController::WindowController(WindowView& view, SerialPort& port, Clock& clock, RunRecords* records,
                                   std::unique_ptr<SettingsStore> settings,
                                   std::function<bool(const std::string&)> pathExists)
    : view_(view),
      ports_(std::move(pathExists)),
      memory_(std::move(settings)),
      session_(std::make_unique<RunSession>(*this, port, clock, records)) {}

WindowController::~WindowController() { Shutdown(); }

void WindowController::Shutdown() {
    if (!session_) return;
    // From here the window's thread sees no session: reports still in the
    // window's queue find nothing to do.
    view_.runCountdown(false);
    std::unique_ptr<RunSession> session = std::move(session_);
    if (session->IsBusy()) session->Cancel();
    session.reset();  // joins the worker, which waits for nobody, and ends the run's record
}

void WindowController::Start(const std::vector<PortInfo>& machinePorts) {
    ports_.update(machinePorts);
    ShowPorts();
    Initialise();
    // The console is never taken, even when it was the last port.
    ports_.preferRemembered(memory_.remembered().port);
    ReopenRemembered();
    ShowPorts();
    view_.placeWindow(memory_.remembered().place);
}

void WindowController::Initialise() {
    DrawProgress();
    // Never Quit: an Enter at launch would close the window.
    view_.focusControl(imageLoaded_ ? Control::Download : Control::Open);
}

void WindowController::ReopenRemembered() {
    const std::string& image = memory_.remembered().image;
    if (image.empty()) return;
    // Loaded and checked once: one gone or damaged meanwhile is skipped
    // without a box over a window the operator has not touched yet.
    ApplyLoad(image, session_->OpenImage(image));
}

void WindowController::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (state_ != WindowState::Idle) return;
    const std::string path = view_.chooseImageFile(memory_.FolderToOpen(view_.homeFolder()));
    if (path.empty()) return;
    memory_.FileChosen(path);
    OpenImage(path);
}

bool WindowController::ApplyLoad(const std::string& path, const ImageLoad& load) {
    if (load.status != LoadStatus::Loaded) return false;
    imagePath_ = path;
    product_.assign(load.product.data(), load.product.size());
    imageLoaded_ = true;
    view_.enableControl(Control::Download, true);
    // Both come from outside: a right-to-left override in the product would
    // show the rest of it reversed. A product that is not UTF-8 is read as
    // GB18030 where it decodes.
    view_.showImage(ShownText(imagePath_), ShownProductText(product_));
    view_.focusControl(Control::Download);
    return true;
}

void WindowController::OpenImage(const std::string& path) {
    if (state_ != WindowState::Idle) return;
    const ImageLoad load = session_->OpenImage(path);
    switch (load.status) {
        case LoadStatus::Loaded:
            ApplyLoad(path, load);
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
    const std::optional<std::string> port = selectedPort();
    if (!port) {
        ShowRefusal(EndWithoutRun(RunKind::Download, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    const StartResult start = session_->StartDownload(*port, *port);
    if (!start.started) {
        ShowRefusal(start.refusal);
        return;
    }
    // The worker's reports come through the window's queue, after this.
    state_ = WindowState::Busy;
    runKind_ = RunKind::Download;
    view_.markProgressBar(BarMark::None);
    HoldForRun(*port);
    // The bar starts over, empty, with the whole download's time left.
    shownProgress_.reset();
    view_.runCountdown(true);
    OnCountdownTick();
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
    session_->Cancel();
}

void WindowController::OnBnClickedTest() {
    if (state_ != WindowState::Idle) return;
    const std::optional<std::string> port = selectedPort();
    if (!port) {
        ShowRefusal(EndWithoutRun(RunKind::Test, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    const StartResult start = session_->StartTest(*port, *port);
    if (!start.started) {
        ShowRefusal(start.refusal);
        return;
    }
    // One short write: the controls stay as they are.
    state_ = WindowState::Busy;
    runKind_ = RunKind::Test;
    view_.markProgressBar(BarMark::None);
    HoldForRun(*port);
}

// What a start needs is done when the session returns it.
void WindowController::started(const RunStart&) {}

void WindowController::statusText(const std::string& text) {
    view_.post([this, text] {
        if (session_) view_.setStatusText(text);
    });
}

void WindowController::progress(const RunProgress& progress) {
    view_.post([this, progress] {
        if (session_) DrawProgress(progress);
    });
}

void WindowController::ended(const RunEnd& end) {
    view_.post([this, end] { OnEnded(end); });
}

void WindowController::OnEnded(const RunEnd& end) {
    if (!session_) return;
    session_->End(end);
    // A "STOP?" still open has nothing left to stop: it goes, answered Cancel.
    view_.closeOpenQuestions();
    runKind_ = end.kind;
    ShowEnded(end);
    // Busy until a failure's box is answered.
    if (end.outcome != Outcome::Complete && end.outcome != Outcome::Cancelled) ShowEnd(end);
    ReleaseAfterRun();
    ShowIdle();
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
    // The bar shows the download's last report, which came before its end.
    if (end.kind == RunKind::Download) {
        view_.setDownloadText(text::kDownloadCaption);
        view_.runCountdown(false);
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

bool WindowController::OnClose() {
    if (!MayClose()) return false;
    SaveMemory();
    return true;
}

std::optional<std::string> WindowController::selectedPort() { return ports_.portFor(view_.portField().text); }

void WindowController::OnPortsChanged(const std::vector<PortInfo>& machinePorts) {
    if (ports_.update(machinePorts)) ShowPorts();
}

void WindowController::OnPortPicked(std::optional<std::size_t> index) {
    // The console cannot be picked: the list shows the model's choice again.
    if (!index || !ports_.select(*index)) ShowPorts();
}

void WindowController::ShowPorts() {
    // Text the operator is typing stays in the field while the list changes.
    const PortField field = view_.portField();
    view_.showPorts(ports_);
    if (field.typed && !field.text.empty()) view_.setPortFieldText(field.text);
}

void WindowController::HoldForRun(const std::string& port) {
    HoldPortsForRun(ports_, port);
    SaveMemory();
}

void WindowController::ReleaseAfterRun() {
    if (ports_.release()) ShowPorts();
}

void WindowController::SaveMemory() { memory_.Save(ports_, imagePath_, view_.windowPlace()); }

// The bar follows time as its text does: the session's report of now is
// drawn at once (and reaches the queue too, where it is passed over).
void WindowController::OnCountdownTick() {
    if (!session_) return;
    if (const std::optional<RunProgress> now = session_->Refresh()) DrawProgress(*now);
}

std::string WindowController::progressText() const {
    return shownProgress_ ? shownProgress_->text() : std::string();
}

void WindowController::DrawProgress(const RunProgress& progress) {
    if (shownProgress_ && progress.fraction < shownProgress_->fraction) return;
    shownProgress_ = progress;
    DrawProgress();
}

void WindowController::DrawProgress() {
    const RunProgress shown = shownProgress_.value_or(RunProgress{});
    view_.drawProgressBar(kBarRange, shown.barPosition(kBarRange));
    view_.drawProgressText(shownProgress_.has_value(), shown.text());
}

}  // namespace tavrin
