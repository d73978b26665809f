// SPDX-License-Identifier: MIT
#pragma once
// One port's run as `download` runs it on each of its ports, and `test` on
// its one: the port's own serial port, view and run session, taken through
// the image, the start, the command's refreshes and the end, where a virtual
// device's verdict has its say before the view and the record hear the end.

#include <memory>
#include <optional>
#include <string>

#include "console/console_display.h"
#include "cli/download_targets.h"
#include "cli/history_options.h"
#include "cli/port_view.h"
#include "engine/clock.h"
#include "engine/run_end.h"
#include "image/image_loader.h"
#include "run/run_records.h"
#include "run/run_session.h"
#include "serial/serial_port.h"

namespace tavrin::cli {

// The records of a `download` or `test` command's runs (front end `cli`), as
// its options choose; warnings go to `display`'s error stream. Writing them
// never holds a run and never changes its outcome or exit code.
RunRecords CommandRecords(const HistoryOptions& options, ConsoleDisplay& display);

class PortRun {
public:
    // `clock` and `records` (none: no records) outlive the run.
    PortRun(RunKind kind, std::unique_ptr<PortView> view, std::unique_ptr<SerialPort> port, Clock& clock,
            RunRecords* records);

    // The image as the command checked it, once for every port; the view is
    // told. A download's only.
    ImageLoad TakeImage(const std::string& image, const ImageLoad& checked);
    // Starts on the target's port, unless `stopped` (a signal came first:
    // the start is called off, with nothing sent). A refusal is the end.
    void Start(const DownloadTarget& target, bool stopped);
    // One turn of the command's wait: a signal (`stopped`) cancels a
    // download, the view is refreshed; true while the run goes on.
    bool Following(bool stopped);
    // Waits for the run's end; a virtual device gives its verdict, which can
    // move the exit code; then the view and the record get the end.
    const RunEnd& Finish(DownloadTarget& target, const std::string& image, bool labelled);

    PortView& view() { return *view_; }
    RunSession& session() { return session_; }
    // Set once the port is done (or its start refused).
    const std::optional<RunEnd>& end() const { return end_; }

private:
    // The virtual device's verdict on what it received.
    void HearDevice(device::VirtualDevice& dev, const std::string& image, bool labelled, const DownloadTarget& target);

    RunKind kind_;
    std::unique_ptr<PortView> view_;
    std::unique_ptr<SerialPort> port_;
    RunSession session_;
    bool started_ = false;
    std::optional<RunEnd> end_;
};

}  // namespace tavrin::cli
