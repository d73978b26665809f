// SPDX-License-Identifier: MIT
#pragma once
// The main window's behaviour, whatever toolkit draws it: the start-up, the
// port list (the machine's ports, the operator's pick, typed text), what the
// window remembers and when it is saved, the Open, Download (Cancel) and
// Test buttons, idle and busy, the "STOP?" question, the boxes a run's end
// needs, the progress bar with the time left, and the close refused while a
// download runs. It owns the window's run session and state; the run's
// reports reach it one way, posted to the window's thread, and it alone
// decides what each control shows. It holds no toolkit type.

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
#include "window/port_choices.h"
#include "window/settings_store.h"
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
    // image again (without a word when it is gone or damaged), and places
    // the window where it was left.
    void Start(const std::vector<PortInfo>& machinePorts);
    // Stops a running download and ends the run session. A window calls it while
    // its controls are all still there; the destructor does it otherwise.
    void Shutdown();

    // The buttons, the countdown's tick and the close: window's thread.
    void OnBnClickedOpen();
    // Opens `path` as Open does once a file is chosen (a file dropped on the
    // window, the image remembered from the last run); ignored unless idle.
    void OpenImage(const std::string& path);
    void OnBnClickedDownload();
    void OnBnClickedTest();
    void OnCountdownTick();
    // The machine's ports as they come and go; the operator picked the
    // list's item `index` (nullopt: none).
    void OnPortsChanged(const std::vector<PortInfo>& machinePorts);
    void OnPortPicked(std::optional<std::size_t> index);
    // The window is asked to close: false (with a beep) unless it is idle.
    bool MayClose();
    // The window closes if it may; what it remembers is then saved.
    bool OnClose();

    WindowState state() const { return state_; }
    RunSession& session() { return *session_; }
    // The session's engine, for tests that hold it at a step.
    DownloadEngine& engine() { return session_->engine(); }
    const std::string& imagePath() const { return imagePath_; }
    const std::string& productText() const { return product_; }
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
    // Opens the remembered image when it still loads; nothing is said when not.
    void ReopenRemembered();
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
    PortChoices ports_;
    WindowMemory memory_;
    std::string imagePath_;
    std::string product_;
    bool imageLoaded_ = false;
    WindowState state_ = WindowState::Idle;
    RunKind runKind_ = RunKind::Download;
    // The progress drawn; none before the first download.
    std::optional<RunProgress> shownProgress_;
    std::unique_ptr<RunSession> session_;
};

}  // namespace tavrin
