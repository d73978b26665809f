// SPDX-License-Identifier: MIT
#include "window/window_controller.h"

#include <algorithm>

#include "engine/message_texts.h"
#include "window/english_meaning.h"
#include "window/image_identity.h"
#include "window/local_time_text.h"
#include "window/unit_serial.h"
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

// The verdict's own words, without the reason (the status line has it).
std::string VerdictHeadline(const RunEnd& end) {
    if (end.outcome == Outcome::Cancelled) {
        return end.message == text::kCancelledAfterEnd ? text::kDownloadCancelledAfterEnd : text::kDownloadCancelled;
    }
    return ShownText(end.message);
}

std::string FlashAgainQuestion(const SerialCheck& check) {
    return "flashed already on " + check.when + " at " + check.station + " — flash again?";
}

std::string SerialShown(const std::string& serial) { return "SN " + ShownText(serial); }

std::string BoundText(std::chrono::milliseconds bound) {
    if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
    return std::to_string(bound.count()) + " ms";
}

}  // namespace

WindowController::WindowController(WindowView& view, SerialPort& port, Clock& clock, RunRecords* records,
                                   std::unique_ptr<SettingsStore> settings,
                                   std::function<bool(const std::string&)> pathExists)
    : view_(view),
      clock_(clock),
      station_{.settings = {}, .lookup = nullptr, .timeOfDay = LocalTimeOfDay},
      ports_(std::move(pathExists)),
      memory_(std::move(settings)),
      session_(std::make_unique<RunSession>(*this, port, clock, records)) {}

WindowController::~WindowController() { Shutdown(); }

void WindowController::Shutdown() {
    if (!session_) return;
    // From here the window's thread sees no session: reports still in the
    // window's queue find nothing to do.
    view_.runCountdown(false);
    reads_.Forget();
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
    if (station_.lastRun)
        reads_.Read<std::string>(station_.lastRun, [this](const std::string& notice) { OnLastRunRead(notice); });
}

void WindowController::OnLastRunRead(const std::string& notice) {
    if (!session_ || notice.empty() || anyRunStarted_) return;
    view_.setStatusText(startNotice_.empty() ? notice : notice + "\n" + startNotice_);
}

void WindowController::UseStation(StationSetup setup) {
    if (!setup.timeOfDay) setup.timeOfDay = LocalTimeOfDay;
    station_ = std::move(setup);
}

void WindowController::Initialise() {
    DrawProgress();
    // Never Quit (an Enter at launch would close the window), nor Download.
    FocusSafePlace();
}

void WindowController::ReopenRemembered() {
    const std::string& image = memory_.remembered().image;
    if (image.empty()) return;
    // Loaded and checked once: one gone or damaged meanwhile is skipped
    // without a box over a window the operator has not touched yet, but the
    // status line says why the image is not there.
    const std::string before = memory_.remembered().imageFileCrc;
    const ImageLoad load = session_->OpenImage(image);
    if (!ApplyLoad(image, load)) {
        startNotice_ = text::kLastImageNotOpened + ShownText(load.reason);
        view_.setStatusText(startNotice_);
        return;
    }
    // The stored CRC-32 leaves the product out: a file rewritten with
    // another product, or another file under the same name, would load
    // without a word.
    startNotice_ = ImageChangedNotice(before, imageFileCrc_);
    if (!startNotice_.empty()) view_.setStatusText(startNotice_);
}

void WindowController::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (state_ != WindowState::Idle) return;
    const std::string path = view_.chooseImageFile(memory_.FolderToOpen(view_.homeFolder()));
    // The Enter that closed the dialog must not land on Download.
    FocusSafePlace();
    if (path.empty()) return;
    memory_.FileChosen(path);
    OpenImage(path);
}

bool WindowController::ApplyLoad(const std::string& path, const ImageLoad& load) {
    if (load.status != LoadStatus::Loaded) return false;
    // Another image: what was said of the last one at start is not its.
    startNotice_.clear();
    imagePath_ = path;
    product_.assign(load.product.data(), load.product.size());
    imageFileCrc_ = FileCrcText(load);
    imageIdentity_ = ImageIdentityText(load, session_->plan());
    imageLoaded_ = true;
    view_.enableControl(Control::Download, true);
    // Both come from outside: a right-to-left override in the product would
    // show the rest of it reversed. A product that is not UTF-8 is read as
    // GB18030 where it decodes.
    view_.showImage(ShownText(imagePath_), ShownProductText(product_));
    view_.showImageIdentity(imageIdentity_);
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
            Ask(text::kFileError, MessageButtons::Ok, ShownText(load.reason));
            break;
    }
}

void WindowController::OnFilesDropped(const std::vector<std::string>& paths) {
    if (state_ != WindowState::Idle) return;
    // What the status line says next is not the previous unit's.
    if (verdict_ && verdict_->previous) ClearVerdict();
    if (paths.size() != 1) {
        view_.beep();
        view_.setStatusText(text::kOneImageAtATime);
        return;
    }
    const ImageLoad load = session_->OpenImage(paths.front());
    if (ApplyLoad(paths.front(), load)) return;
    // The previous image stays loaded; the finding can carry the path.
    view_.beep();
    view_.setStatusText(load.status == LoadStatus::CannotOpen
                            ? ShownText(load.reason)
                            : std::string(text::kNotAnImage) + " (" + ShownText(load.reason) + ")");
}

void WindowController::OnBnClickedDownload() {
    if (TooSoonAfterBox()) return;
    if (state_ == WindowState::Busy && runKind_ == RunKind::Download) {
        AskToStop();
        return;
    }
    if (state_ != WindowState::Idle) return;
    const std::optional<std::string> port = selectedPort();
    if (!port) {
        runPort_.clear();
        runSerial_ = CleanSerial(view_.serialField());
        if (!SerialProblem(runSerial_).empty()) runSerial_.clear();
        ShowRefusal(EndWithoutRun(RunKind::Download, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    const std::optional<std::string> serial = AcceptedSerial();
    if (!serial) return;
    if (serial->empty() && station_.settings.serialRequired) {
        view_.beep();
        SayForNextUnit(text::kSerialRequired);
        return;
    }
    std::string note;
    if (!serial->empty()) {
        const SerialCheck check = CheckSerial(*serial);
        if (check.result == SerialCheck::Result::FlashedBefore &&
            Ask(FlashAgainQuestion(check), MessageButtons::YesNo, SerialShown(*serial)) != MessageAnswer::Ok) {
            SayForNextUnit("Not started: " + SerialShown(*serial) + " was flashed already on " + check.when + " at " +
                           check.station + ".");
            return;
        }
        // Records off or unreadable: the start goes, and the line says why
        // nothing was checked.
        if (check.result == SerialCheck::Result::NotChecked) note = text::kSerialNotChecked + check.why;
    }
    StartDownloadOn(*port, *serial, note);
}

std::optional<std::string> WindowController::AcceptedSerial() {
    const std::string serial = CleanSerial(view_.serialField());
    if (const std::string problem = SerialProblem(serial); !problem.empty()) {
        view_.beep();
        SayForNextUnit(text::kSerialNotAccepted + problem);
        view_.focusControl(Control::Serial);
        return std::nullopt;
    }
    return serial;
}

SerialCheck WindowController::CheckSerial(const std::string& serial) {
    if (!station_.lookup) return SerialCheck::NotMade("no records are kept");
    // Off the window's thread, and waited for a moment only: a held or slow
    // records file never freezes the window, nor holds the unit back.
    std::optional<SerialCheck> check =
        ReadWithin<SerialCheck>([lookup = station_.lookup, serial] { return lookup(serial); }, station_.checkBound);
    if (!check) return SerialCheck::NotMade(text::kRecordsTooSlow + BoundText(station_.checkBound));
    return std::move(*check);
}

void WindowController::StartDownloadOn(const std::string& port, const std::string& serial, const std::string& note) {
    runPort_ = port;
    runSerial_ = serial;
    statusNote_ = note;
    anyRunStarted_ = true;
    session_->SetUnitTag(serial);
    const StartResult start = session_->StartDownload(port, port);
    if (!start.started) {
        ShowRefusal(start.refusal);
        return;
    }
    // The last unit's verdict goes: this run is the next unit's.
    ClearVerdict();
    if (!note.empty()) view_.setStatusText(note);
    // The worker's reports come through the window's queue, after this.
    state_ = WindowState::Busy;
    runKind_ = RunKind::Download;
    view_.markProgressBar(BarMark::None);
    HoldForRun(port);
    // The bar starts over, empty, with the whole download's time left.
    shownProgress_.reset();
    view_.runCountdown(true);
    OnCountdownTick();
    ShowBusy();
}

void WindowController::AskToStop() {
    state_ = WindowState::Asking;
    const MessageAnswer answer = Ask(text::kStopQuestion, MessageButtons::StopOrKeepGoing, text::kStopDetail);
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

MessageAnswer WindowController::Ask(const std::string& text, MessageButtons buttons, const std::string& detail) {
    const MessageAnswer answer = view_.showMessage(text, buttons, DetailWithMeaning(text, detail));
    AfterBox();
    return answer;
}

void WindowController::AfterBox() {
    boxClosedAt_ = clock_.now();
    FocusSafePlace();
}

void WindowController::FocusSafePlace() { view_.focusControl(serialEnabled_ ? Control::Serial : Control::Open); }

bool WindowController::TooSoonAfterBox() { return boxClosedAt_ && clock_.now() - *boxClosedAt_ < kPressGuard; }

void WindowController::OnBnClickedTest() {
    if (TooSoonAfterBox()) return;
    if (state_ != WindowState::Idle) return;
    const std::optional<std::string> port = selectedPort();
    if (!port) {
        ShowRefusal(EndWithoutRun(RunKind::Test, Outcome::OpenFailed, "No port is selected."));
        return;
    }
    // A test sends no image: its record names the unit when the field does.
    const std::string serial = CleanSerial(view_.serialField());
    session_->SetUnitTag(SerialProblem(serial).empty() ? serial : std::string());
    statusNote_.clear();
    anyRunStarted_ = true;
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
        if (session_) view_.setStatusText(WithNote(text));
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
    // The bar of the run before is not this start's: it is emptied, so that
    // no "100%" stands beside the refusal.
    ClearVerdict();
    EmptyBar();
    statusNote_.clear();
    ShowOutcome(refusal);
    if (refusal.kind == RunKind::Download) SetVerdict(refusal);
    ShowEnd(refusal);
    state_ = WindowState::Idle;
    FocusSafePlace();
}

void WindowController::ShowOutcome(const RunEnd& end) {
    // Until the next start, whoever comes back to the bench reads how the
    // last run ended; the bar's colour says the same from afar.
    view_.setStatusText(WithNote(OutcomeText(end)));
    if (end.outcome == Outcome::Complete) {
        view_.markProgressBar(end.kind == RunKind::Download ? BarMark::Complete : BarMark::None);
    } else {
        view_.markProgressBar(end.outcome == Outcome::Cancelled ? BarMark::Cancelled : BarMark::Failed);
    }
}

void WindowController::ShowEnd(const RunEnd& end) {
    // The window may not close, nor start again, under the box.
    state_ = WindowState::ShowingEnd;
    // The reason can carry a path or another program's name.
    Ask(ShownText(end.message), MessageButtons::Ok, ShownText(end.reason));
}

void WindowController::ShowBusy() {
    view_.setDownloadText(text::kCancelCaption);
    view_.enableControl(Control::Quit, false);
    view_.enableControl(Control::PortList, false);
    view_.enableControl(Control::Open, false);
    view_.enableControl(Control::Test, false);
    // The serial belongs to the unit being flashed until the run's end.
    serialEnabled_ = false;
    view_.enableControl(Control::Serial, false);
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
    if (end.kind != RunKind::Download) return;
    SetVerdict(end);
    // The next unit's serial is scanned into an empty field; a unit that
    // failed is tried again with its own.
    if (end.outcome == Outcome::Complete) view_.setSerialText("");
}

void WindowController::ShowIdle() {
    state_ = WindowState::Idle;
    view_.enableControl(Control::Download, imageLoaded_);
    view_.enableControl(Control::Quit, true);
    view_.enableControl(Control::PortList, true);
    view_.enableControl(Control::Open, true);
    view_.enableControl(Control::Test, true);
    serialEnabled_ = true;
    view_.enableControl(Control::Serial, true);
    // Never Download: the next download needs a deliberate press.
    FocusSafePlace();
}

bool WindowController::MayClose() {
    if (state_ != WindowState::Idle) {
        view_.beep();
        const bool downloading = runKind_ == RunKind::Download && state_ != WindowState::ShowingEnd;
        view_.setStatusText(downloading ? text::kCloseRefusedDuringDownload : text::kCloseRefusedWhileBusy);
        return false;
    }
    return true;
}

void WindowController::OnSerialEdited() {
    if (!verdict_ || verdict_->previous) return;
    // The field emptied after a complete run is still that unit's; the
    // next serial is another unit's.
    const std::string serial = CleanSerial(view_.serialField());
    if (!serial.empty() && serial != verdict_->serial) MarkVerdictPrevious();
}

void WindowController::OnSerialEntered() {
    if (!station_.settings.scanStartsDownload || state_ != WindowState::Idle || TooSoonAfterBox()) return;
    const std::optional<std::string> serial = AcceptedSerial();
    if (!serial || serial->empty()) return;
    const std::optional<std::string> port = selectedPort();
    if (!imageLoaded_ || !port) {
        SayForNextUnit(SerialShown(*serial) + ": choose the port and the image, then press Download.");
        return;
    }
    // A scan starts only a unit known to be new; any doubt takes a press.
    const SerialCheck check = CheckSerial(*serial);
    switch (check.result) {
        case SerialCheck::Result::New:
            StartDownloadOn(*port, *serial, {});
            break;
        case SerialCheck::Result::FlashedBefore:
            SayForNextUnit(SerialShown(*serial) + " was flashed already on " + check.when + " at " + check.station +
                           ": press Download to flash it again.");
            break;
        case SerialCheck::Result::NotChecked:
            SayForNextUnit(text::kSerialNotChecked + check.why + ". Press Download to flash " + SerialShown(*serial) +
                           " anyway.");
            break;
    }
}

std::string WindowController::WithNote(const std::string& text) const {
    return statusNote_.empty() ? text : text + "\n" + statusNote_;
}

void WindowController::SayForNextUnit(const std::string& text) {
    ClearVerdict();
    EmptyBar();
    statusNote_.clear();
    view_.setStatusText(text);
}

void WindowController::SetVerdict(const RunEnd& end) {
    std::string line = VerdictHeadline(end) + " " + station_.timeOfDay();
    if (!runSerial_.empty()) line += text::kSerialMark + ShownText(runSerial_);
    verdict_ = Verdict{.line = line, .port = runPort_, .serial = runSerial_, .previous = false};
    ShowVerdict();
}

void WindowController::MarkVerdictPrevious() {
    if (!verdict_ || verdict_->previous) return;
    verdict_->previous = true;
    EmptyBar();
    ShowVerdict();
}

void WindowController::ClearVerdict() {
    if (!verdict_) return;
    verdict_.reset();
    ShowVerdict();
}

void WindowController::ShowVerdict() {
    if (!verdict_) {
        view_.showVerdict({});
        return;
    }
    view_.showVerdict({.heading = verdict_->previous ? text::kPreviousUnit : "",
                       .line = verdict_->line,
                       .greyed = verdict_->previous});
}

void WindowController::EmptyBar() {
    shownProgress_.reset();
    DrawProgress();
    view_.markProgressBar(BarMark::None);
}

bool WindowController::OnClose() {
    if (!MayClose()) return false;
    SaveMemory();
    return true;
}

std::optional<std::string> WindowController::selectedPort() { return ports_.portFor(view_.portField().text); }

void WindowController::OnPortsChanged(const std::vector<PortInfo>& machinePorts) {
    if (ports_.update(machinePorts)) ShowPorts();
    // The adapter the verdict's unit hung on has gone: so has the unit.
    if (verdict_ && std::none_of(machinePorts.begin(), machinePorts.end(),
                                 [&](const PortInfo& port) { return port.name == verdict_->port; }))
        MarkVerdictPrevious();
}

void WindowController::OnPortPicked(std::optional<std::size_t> index) {
    // The console cannot be picked: the list shows the model's choice again.
    if (!index || !ports_.select(*index)) ShowPorts();
    if (verdict_ && selectedPort() != verdict_->port) MarkVerdictPrevious();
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

void WindowController::SaveMemory() { memory_.Save(ports_, imagePath_, view_.windowPlace(), imageFileCrc_); }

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
