// SPDX-License-Identifier: MIT
#pragma once
// One port's output during `download`: the reports its run session sends,
// and what the command adds around them. The console's lines and the
// JSON events (`--json`) are the two kinds; both write through the one
// display, a whole line at a time.

#include <chrono>
#include <optional>
#include <string>

#include "engine/download_plan.h"
#include "image/image_loader.h"
#include "run/run_observer.h"

namespace tavrin::cli {

// How often the command asks each running port's session for a progress
// report, so the times move on during the long delays.
inline constexpr std::chrono::milliseconds kRefreshPeriod{250};

class PortView : public RunObserver {
public:
    // `portName` is the port the engine opens.
    explicit PortView(std::string portName) : portName_(std::move(portName)) {}

    // The image as this port's session took it. For a loaded image the view
    // follows the download of `plan` from now on.
    virtual void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan) = 0;
    // The session's reports of its run's start need nothing of the command's views.
    void started(const RunStart&) override {}
    // Text about the port that is no part of the download's progress: the
    // virtual device's verdict.
    virtual void report(const std::string& text) = 0;
    // The port is done: how its run ended (its exit code moved by the
    // virtual device's verdict), or how its start was refused.
    virtual void finished(const RunEnd& end) = 0;

protected:
    const std::string& portName() const { return portName_; }

private:
    std::string portName_;
};

}  // namespace tavrin::cli
