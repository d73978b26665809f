// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/command_stop.h"
#include "cli/commands.h"
#include "console/console_display.h"
#include "cli/console_window.h"
#include "cli/download_targets.h"
#include "engine/exit_codes.h"
#include "cli/json_event_window.h"
#include "console/output_sink.h"
#include "cli/port_run.h"
#include "console/terminal.h"
#include "run/run_records.h"
#include "serial/system_serial_port.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

struct DownloadOptions {
    std::vector<std::string> ports;
    std::string image;
    bool allowConsole = false;
    bool json = false;
    HistoryOptions history;
};

std::unique_ptr<PortView> MakeView(bool json, ConsoleDisplay& display, Clock& clock, std::size_t index,
                                   const DownloadTarget& target, bool labelled) {
    if (json) return std::make_unique<JsonEventWindow>(display, clock, target.label, target.portName);
    return std::make_unique<ConsoleWindow>(display, clock, index, labelled ? target.label : "", target.portName);
}

int runDownload(const DownloadOptions& o) {
    // Events are whole lines as they come, never redrawn.
    ConsoleDisplay display(ProcessOutput(), StdoutIsTerminal() && !o.json);
    ManualResetEvent stop;
    const StopSignals signals = StopSignalsFor(stop, display);

    std::string error;
    std::vector<DownloadTarget> targets = OpenTargets(o.ports, error);
    if (targets.empty()) {
        display.message(error);
        return kExitOpenFailed;
    }
    const bool labelled = targets.size() > 1;
    const PortAccess access{.allowSystemConsole = o.allowConsole};
    SteadyClock clock;
    RunRecords records = CommandRecords(o.history, display);
    std::vector<std::unique_ptr<PortRun>> runs;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        runs.push_back(std::make_unique<PortRun>(RunKind::Download, MakeView(o.json, display, clock, i, targets[i], labelled),
                                                 CreateSystemSerialPort(access), clock, &records));
    }

    // The image is checked once, before any port starts, so a refusal leaves
    // nothing half-sent; every port sends against that one check.
    const ImageLoad checked = LoadImage(o.image);
    std::string refusal;
    for (const auto& run : runs) {
        const ImageLoad load = run->TakeImage(o.image, checked);
        if (load.status != LoadStatus::Loaded && refusal.empty()) refusal = load.reason;
    }
    if (!refusal.empty()) {
        // A file that cannot be opened is named by its reason already.
        display.message(ShownText(refusal.starts_with(o.image) ? refusal : o.image + ": " + refusal));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runs[i]->Start(targets[i], false);  // refused: the image
            runs[i]->view().finished(*runs[i]->end());
        }
        return kExitImageRefused;
    }
    // A signal that came before the start (even before the arguments were
    // read) cancels before anything is sent.
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i]->Start(targets[i], stop.isSet());

    // Ctrl-C, SIGTERM or SIGHUP cancels every download still running; the
    // window's thread is this one, as for the Cancel button. Each port is
    // finished as soon as its download has ended.
    std::vector<bool> finished(runs.size(), false);
    for (bool anyLeft = true; anyLeft;) {
        const bool stopped = stop.waitFor(kRefreshPeriod);
        anyLeft = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (finished[i]) continue;
            if (runs[i]->Following(stopped)) {
                anyLeft = true;
                continue;
            }
            runs[i]->Finish(targets[i], o.image, labelled);
            finished[i] = true;
        }
    }
    records.Close();
    display.close();  // gives up output nobody reads, after a while

    // A signal that cancelled a download makes the exit a cancel; one that
    // came after every download had ended (while the records were written
    // after "Download Complete!") changes nothing of what happened.
    const bool cancelledOne = std::any_of(runs.begin(), runs.end(), [](const auto& run) {
        return run->end()->outcome == Outcome::Cancelled;
    });
    if (signals.received() && cancelledOne) return kExitCancelled;
    for (const auto& run : runs) {
        if (run->end()->exitCode != kExitOk) return run->end()->exitCode;
    }
    return kExitOk;
}

}  // namespace

void AddDownloadCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* cmd = app.add_subcommand("download", "Write an image into the device on each port, all at once");
    cmd->add_option("--port", options->ports,
                    "Serial port (COM1 ... COM8 or a device path; on Windows COM1 ... COM256), "
                    "or \"virtual\" (Linux only); may repeat")
        ->required()
        ->expected(1)
        // One name per --port: the word after it is IMAGE, whatever the order.
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->add_option("image", options->image, "Image file (.zpr)")->required();
    cmd->add_flag("--allow-console", options->allowConsole,
                  "Use a port even when it is the system console (refused otherwise)");
    cmd->add_flag("--json", options->json, "Print events as JSON, one object per line (see the README)");
    AddRunHistoryOptions(*cmd, options->history);
    cmd->callback([options, &exitCode] { exitCode = runDownload(*options); });
}

}  // namespace tavrin::cli
