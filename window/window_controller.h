// SPDX-License-Identifier: MIT
#pragma once
// The main window's behaviour, whatever toolkit draws it: the Open, Download
// (Cancel) and Test buttons, idle and busy, the progress bar with the time
// left, and the close refused while a download runs. It owns the download
// engine, carries out the engine's window operations through a WindowView,
// and holds no toolkit type.

#include <memory>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/progress_bar_model.h"
#include "engine/window_operations.h"
#include "serial/serial_port.h"
#include "window/window_view.h"

namespace tavrin {

class WindowController final : public WindowOperations {
public:
    // `view`, `port` and `clock` outlive the controller.
    WindowController(WindowView& view, SerialPort& port, Clock& clock);
    ~WindowController() override;
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    // Readies the engine; false when it could not be readied.
    bool Initialise();
    // Stops a running download, serving the engine's threads meanwhile, and
    // ends the engine. A window calls it while its controls are all still
    // there (the view is called meanwhile); the destructor does it otherwise.
    void Shutdown();

    void OnBnClickedOpen();
    void OnBnClickedDownload();
    void OnBnClickedTest();
    // The engine has ended a worker: the window turns idle. Window's thread.
    void CheckIdle();
    void OnCountdownTick();
    // The window is asked to close: false (with a beep) while a worker still
    // uses it.
    bool MayClose();

    DownloadEngine& engine() { return *engine_; }
    const std::string& imagePath() const { return imagePath_; }
    const std::string& productText() const { return product_; }
    // The text over the progress bar; empty while none is shown.
    std::string progressText() const;

    // WindowOperations: callable from any thread; each returns once the
    // control has taken the change.
    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    void enableDownloadButton(bool enabled) override;
    void setDownloadButtonText(const std::string& text) override;
    void enableQuitButton(bool enabled) override;
    void enablePortList(bool enabled) override;
    std::optional<std::string> selectedPortText() override;
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

private:
    void CallEngine(const std::function<void()>& call);
    void ShowIdle();
    // The bar starts over for the download being started, once the start is
    // sure: a refused start leaves it as it was.
    void BeginShownStart();
    void DrawProgress();
    void DrawProgressText();

    WindowView& view_;
    ProgressBarModel progress_;
    std::string imagePath_;
    std::string product_;
    bool imageLoaded_ = false;
    bool inEngineCall_ = false;
    // A download was started and the window has not turned idle since.
    bool downloadRun_ = false;
    // The plan of a download being started, until the bar starts over for it.
    std::optional<DownloadPlan> startingPlan_;
    std::unique_ptr<DownloadEngine> engine_;
};

}  // namespace tavrin
