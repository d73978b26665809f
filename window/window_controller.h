// SPDX-License-Identifier: MIT
#pragma once
// The main window's behaviour, whatever toolkit draws it: the start-up, the
// port list (the machine's ports, the operator's pick, typed text), what the
// window remembers and when it is saved, the Open, Download (Cancel) and
// Test buttons, idle and busy, the "STOP?" question, the boxes a run's end
// needs, the progress bar with the time left, the close refused while a
// download runs, the unit's serial (kept with the run's record, checked
// against earlier runs) and the verdict tied to its unit. No key press can
// start a download by accident: the focus never goes to Download, and a
// press that comes right after a box closed is taken for the same key. It owns the window's run session and state; the run's
// reports reach it one way, posted to the window's thread, and it alone
// decides what each control shows. It holds no toolkit type.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "run/run_observer.h"
#include "run/run_records.h"
#include "run/run_session.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"
#include "window/last_run.h"
#include "window/off_thread_reads.h"
#include "window/port_choices.h"
#include "window/serial_check.h"
#include "window/settings_store.h"
#include "window/station_settings.h"
#include "window/window_memory.h"
#include "window/window_view.h"

namespace tavrin {

// What the window is doing.
enum class WindowState {
    Idle,
    Busy,        // a download or test runs
    Asking,      // "STOP?" is up over a running download
    Stopping,    // Cancel confirmed; the run's end has not come yet
    ShowingEnd,  // a failed run's (or start's) box is up; idle once it is answered
};

// The steps of the window's progress bar: a tenth of a percent each.
inline constexpr int kBarRange = 1000;

// A Download or Test press this soon after a box closed is the key that
// answered it, bouncing or pressed twice (or a scanner's CR): ignored.
inline constexpr std::chrono::milliseconds kPressGuard{500};

// How long a Download press waits for the serial's check against the
// records (another program may hold the file, or its disk be slow): after
// that the start goes, and the status line says the check was not made.
inline constexpr std::chrono::milliseconds kSerialCheckBound{1000};

// How this station treats a unit's serial.
struct StationSetup {
    StationSettings settings;
    // Looks a serial up among the earlier runs; null: no records are kept,
    // so no check can be made.
    SerialLookup lookup;
    // Now, as the verdict's line shows it ("14:32:05").
    std::function<std::string()> timeOfDay;
    // Says whether this station's last run did not finish; read off the
    // window's thread at start (null: nothing is said).
    LastRunLookup lastRun = nullptr;
    // How long a start waits for `lookup`.
    std::chrono::milliseconds checkBound = kSerialCheckBound;
};

class WindowController final : public RunObserver {
public:
    // `view`, `port`, `clock` and `records` (the station's records of each
    // run; none when null) outlive the controller. `settings`: where the
    // window remembers its port, image, folder and place (none: nothing is
    // remembered). `pathExists` says whether typed text that names no item
    // is a device path on this machine.
    WindowController(WindowView& view, SerialPort& port, Clock& clock, RunRecords* records = nullptr,
                     std::unique_ptr<SettingsStore> settings = nullptr,
                     std::function<bool(const std::string&)> pathExists = DevicePathExists);
    ~WindowController() override;
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    // Once the window's controls exist: lists `machinePorts`, draws the
    // empty bar, readies the engine, prefers the last port, opens the last
    // image again (without a word when it is gone or damaged; with one when
    // it is not the file it was), places the window where it was left, and
    // asks off the window's thread whether the station's last run finished.
    void Start(const std::vector<PortInfo>& machinePorts);
    // The station's serial settings and records, before Start (none: no
    // serial required, Enter starts nothing, no check can be made).
    void UseStation(StationSetup setup);
    // Stops a running download and ends the run session. A window calls it while
    // its controls are all still there; the destructor does it otherwise.
    void Shutdown();

    // The buttons, the countdown's tick and the close: window's thread.
    void OnBnClickedOpen();
    // Opens `path` as Open does once a file is chosen (a file dropped on the
    // window, the image remembered from the last run); ignored unless idle.
    void OpenImage(const std::string& path);
    // Files dropped on the window (their local paths): one opens as Open
    // would; several, or one that is no image, are refused on the status
    // line. Ignored unless idle.
    void OnFilesDropped(const std::vector<std::string>& paths);
    void OnBnClickedDownload();
    void OnBnClickedTest();
    void OnCountdownTick();
    // The Serial field's text changed; Enter was pressed in it.
    void OnSerialEdited();
    void OnSerialEntered();
    // The machine's ports as they come and go; the operator picked the
    // list's item `index` (nullopt: none).
    void OnPortsChanged(const std::vector<PortInfo>& machinePorts);
    void OnPortPicked(std::optional<std::size_t> index);
    // The window is asked to close: false (with a beep, and why on the
    // status line) unless it is idle.
    bool MayClose();
    // The window closes if it may; what it remembers is then saved.
    bool OnClose();

    WindowState state() const { return state_; }
    RunSession& session() { return *session_; }
    // The session's engine, for tests that hold it at a step.
    DownloadEngine& engine() { return session_->engine(); }
    const std::string& imagePath() const { return imagePath_; }
    const std::string& productText() const { return product_; }
    // The image's identity as shown under its path; empty while none is loaded.
    const std::string& imageIdentity() const { return imageIdentity_; }
    const PortChoices& ports() const { return ports_; }
    const RememberedWindow& remembered() const { return memory_.remembered(); }
    // The port a start would use: what the list's field names; nullopt
    // when it names none.
    std::optional<std::string> selectedPort();
    // The text over the progress bar; empty while none is shown.
    std::string progressText() const;

    // RunObserver: the run's reports, on the engine's threads; each is
    // posted to the window's thread and returns at once.
    void started(const RunStart& start) override;
    void statusText(const std::string& text) override;
    void progress(const RunProgress& progress) override;
    void ended(const RunEnd& end) override;

private:
    // Window's thread.
    void Initialise();
    // Opens the remembered image when it still loads; nothing is said when
    // not. One that is not the file it was when last loaded is said to be.
    void ReopenRemembered();
    // The station's last run did not finish (`notice`; empty: it did): said
    // unless a run has started meanwhile.
    void OnLastRunRead(const std::string& notice);
    bool ApplyLoad(const std::string& path, const ImageLoad& load);
    // The list drawn from the model; text the operator is typing stays.
    void ShowPorts();
    // A run started on `port`: the list holds still, and what the window
    // remembers is saved. It ended: the list takes what changed meanwhile.
    void HoldForRun(const std::string& port);
    void ReleaseAfterRun();
    void SaveMemory();
    void OnEnded(const RunEnd& end);
    void AskToStop();
    // A box, and what follows any box: the focus to a safe place, and the
    // press guard's time.
    MessageAnswer Ask(const std::string& text, MessageButtons buttons, const std::string& detail);
    void AfterBox();
    void FocusSafePlace();
    bool TooSoonAfterBox();
    // The field's serial when it may be kept with a record (said on the
    // status line when not).
    std::optional<std::string> AcceptedSerial();
    SerialCheck CheckSerial(const std::string& serial);
    // Starts the download of the unit `serial` on `port`; `note` stays on the
    // status line through the run.
    void StartDownloadOn(const std::string& port, const std::string& serial, const std::string& note);
    // The status line for the next unit: the last verdict and its bar go.
    void SayForNextUnit(const std::string& text);
    std::string WithNote(const std::string& text) const;
    // The verdict line: set at a download's end, greyed once it is the
    // previous unit's, gone at the next start.
    void SetVerdict(const RunEnd& end);
    void MarkVerdictPrevious();
    void ClearVerdict();
    void ShowVerdict();
    void EmptyBar();
    // A run failed, or its start was refused: its box, the reason under the
    // text; the window is busy while it is up.
    void ShowEnd(const RunEnd& end);
    void ShowRefusal(const RunEnd& refusal);
    // How a run (or a refused start) ended: status line and bar mark.
    void ShowOutcome(const RunEnd& end);
    void ShowBusy();
    void ShowEnded(const RunEnd& end);
    void ShowIdle();
    // Draws a report of the download's progress, unless one drawn already is
    // ahead of it (the countdown's, drawn at once, passes reports still
    // queued): the bar never goes back.
    void DrawProgress(const RunProgress& progress);
    void DrawProgress();

    WindowView& view_;
    Clock& clock_;
    StationSetup station_;
    // When the last box closed; none before the first.
    std::optional<Clock::TimePoint> boxClosedAt_;
    bool serialEnabled_ = true;
    // The unit the run under way (or the last refused start) is for.
    std::string runPort_;
    std::string runSerial_;
    std::string statusNote_;
    struct Verdict {
        std::string line;
        std::string port;
        std::string serial;
        bool previous = false;
    };
    std::optional<Verdict> verdict_;
    PortChoices ports_;
    WindowMemory memory_;
    std::string imagePath_;
    std::string product_;
    std::string imageIdentity_;
    // The loaded image's whole-file CRC-32, remembered with its path.
    std::string imageFileCrc_;
    // Said at start: the remembered image changed on disk; kept under the
    // last run's notice when that comes later.
    std::string startNotice_;
    bool anyRunStarted_ = false;
    bool imageLoaded_ = false;
    WindowState state_ = WindowState::Idle;
    RunKind runKind_ = RunKind::Download;
    // The progress drawn; none before the first download.
    std::optional<RunProgress> shownProgress_;
    std::unique_ptr<RunSession> session_;
    // The records' reads at start; their results are dropped after Shutdown.
    PostedReads reads_{view_};
};

}  // namespace tavrin
