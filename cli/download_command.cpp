// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>
#include <optional>

#include "cli/command_stop.h"
#include "cli/commands.h"
#include "cli/console_display.h"
#include "cli/console_window.h"
#include "cli/device_report.h"
#include "cli/download_targets.h"
#include "engine/exit_codes.h"
#include "cli/json_event_window.h"
#include "cli/output_sink.h"
#include "cli/run_records.h"
#include "cli/terminal.h"
#include "device/expected_firmware.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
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

// One port's download: its own port, clock, view and engine.
struct PortDownload {
    PortDownload(std::unique_ptr<PortView> v, std::unique_ptr<SerialPort> p, Clock& c)
        : view(std::move(v)), port(std::move(p)), engine(*view, *port, c) {}

    std::unique_ptr<PortView> view;
    std::unique_ptr<SerialPort> port;
    DownloadEngine engine;
    std::optional<RunEnd> end;  // set once the port is done
};

// Waits for the port's worker, hears the virtual device's verdict when the
// port is one, and tells the view how it ended.
// Returns the end as the view was told, for the port's record.
const RunEnd& FinishPort(PortDownload& run, DownloadTarget& target, const std::string& image, bool labelled) {
    if (!run.end) run.end = run.engine.WaitUntilIdle();
    if (target.device) {
        device::VirtualDevice& dev = *target.device;
        if (run.end->exitCode == kExitOk) dev.waitForEnd(kGraceAfterEnd);
        dev.stop();
        const device::ExpectedLoad expected = device::ReadExpectedFirmware(image);
        const std::string heading = labelled ? target.label + ": its virtual device" : "virtual device on " + dev.portPath();
        int verdictCode = kExitOk;
        run.view->report(VerdictText(heading, dev.verdict(), expected.ok ? &expected.firmware : nullptr, verdictCode));
        if (run.end->exitCode == kExitOk && (verdictCode != kExitOk || !expected.ok)) {
            run.end->exitCode = kExitDeviceRefused;
            run.end->reason = "the virtual device did not receive the image intact";
        }
    }
    run.view->finished(*run.end);
    return *run.end;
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
    std::vector<std::unique_ptr<PortDownload>> runs;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        runs.push_back(std::make_unique<PortDownload>(MakeView(o.json, display, clock, i, targets[i], labelled),
                                                      CreateSystemSerialPort(access), clock));
    }

    // The image is checked once, before any port starts, so a refusal leaves
    // nothing half-sent; every port sends against that one check.
    const ImageLoad checked = LoadImage(o.image);
    std::string refusal;
    RunRecords records(o.history, "download", display);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortDownload* run = runs[i].get();
        const ImageLoad load = run->engine.UseCheckedImage(o.image, checked);
        const DownloadPlan plan = PlanDownload(load.header, load.familyMatch);
        run->view->imageChecked(o.image, load, plan, run->engine);
        records.begin(targets[i].given, targets[i].portName, o.image, &load, &plan);
        if (load.status != LoadStatus::Loaded && refusal.empty()) refusal = load.reason;
    }
    if (!refusal.empty()) {
        // A file that cannot be opened is named by its reason already.
        display.message(ShownText(refusal.starts_with(o.image) ? refusal : o.image + ": " + refusal));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const RunEnd end = EndWithoutRun(RunKind::Download, Outcome::FileError, refusal);
            runs[i]->view->finished(end);
            records.end(i, end);
        }
        return kExitImageRefused;
    }
    // A signal that came before the start (even before the arguments were
    // read) cancels before anything is sent.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortDownload& run = *runs[i];
        if (stop.isSet()) {
            run.end = EndWithoutRun(RunKind::Download, Outcome::Cancelled);
            continue;
        }
        StartResult start = run.engine.StartDownload(targets[i].portName);
        if (!start.started) run.end = std::move(start.refusal);
    }

    // Ctrl-C, SIGTERM or SIGHUP cancels every download still running; the
    // window's thread is this one, as for the Cancel button. Each port is
    // finished as soon as its download has ended.
    std::vector<bool> finished(runs.size(), false);
    for (bool anyLeft = true; anyLeft;) {
        const bool stopped = stop.waitFor(kRefreshPeriod);
        anyLeft = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (finished[i]) continue;
            PortDownload& run = *runs[i];
            if (stopped && run.engine.IsBusy()) run.engine.Cancel();
            if (run.engine.IsBusy()) {
                run.view->refresh();
                anyLeft = true;
                continue;
            }
            records.end(i, FinishPort(run, targets[i], o.image, labelled));
            finished[i] = true;
        }
    }
    records.finish();
    display.close();  // gives up output nobody reads, after a while

    // A signal that cancelled a download makes the exit a cancel; one that
    // came after every download had ended (while the records were written
    // after "Download Complete!") changes nothing of what happened.
    const bool cancelledOne = std::any_of(runs.begin(), runs.end(), [](const auto& run) {
        return run->end->outcome == Outcome::Cancelled;
    });
    if (signals.received() && cancelledOne) return kExitCancelled;
    for (const auto& run : runs) {
        if (run->end->exitCode != kExitOk) return run->end->exitCode;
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
