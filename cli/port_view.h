// SPDX-License-Identifier: MIT
#pragma once
// One port's output during `download`: the reports the engine sends, and
// what the command adds around them. The console's lines and the
// JSON events (`--json`) are the two kinds; both write through the one
// display, a whole line at a time.

#include <chrono>
#include <optional>
#include <string>

#include "engine/download_plan.h"
#include "engine/download_engine.h"
#include "engine/window_operations.h"
#include "image/image_loader.h"

namespace tavrin::cli {

// How often the command asks each running port's view to refresh.
inline constexpr std::chrono::milliseconds kRefreshPeriod{250};

class PortView : public WindowOperations {
public:
    // `portName` is the port the engine opens.
    explicit PortView(std::string portName) : portName_(std::move(portName)) {}

    // The image as this port's engine checked it. For a loaded image the view
    // follows the download of `plan` by `engine` from now on.
    virtual void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan,
                              const DownloadEngine& engine) = 0;
    // Every kRefreshPeriod while this port's download runs, so the times
    // move on during the long delays.
    virtual void refresh() = 0;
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
