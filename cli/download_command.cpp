#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "cli/console_display.h"
#include "cli/console_signals.h"
#include "cli/console_window.h"
#include "cli/device_report.h"
#include "cli/download_targets.h"
#include "cli/exit_codes.h"
#include "cli/terminal.h"
#include "device/expected_firmware.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "serial/system_serial_port.h"

namespace tavrin::cli {
namespace {

struct DownloadOptions {
    std::vector<std::string> ports;
    std::string image;
    bool allowConsole = false;
};

// One port's download: its own port, clock, window and engine.
struct PortDownload {
    PortDownload(ConsoleDisplay& display, std::size_t index, const DownloadTarget& target, bool labelled,
                 const PortAccess& access)
        : window(display, index, labelled ? target.label : "", target.portName),
          port(CreateSystemSerialPort(access)),
          engine(window, *port, clock) {}

    ConsoleWindow window;
    std::unique_ptr<SerialPort> port;
    SteadyClock clock;
    DownloadEngine engine;
    int code = kExitOk;
};

int codeForStart(StartResult result) {
    switch (result) {
        case StartResult::Started: return kExitOk;
        case StartResult::NoPort:
        case StartResult::OpenFailed: return kExitOpenFailed;
        case StartResult::NoImage:
        case StartResult::ImageRefused: return kExitImageRefused;
        case StartResult::Busy:
        case StartResult::ThreadFailed: break;
    }
    return kExitUsage;
}

int codeForOutcome(DownloadOutcome outcome) {
    switch (outcome) {
        case DownloadOutcome::Complete: return kExitOk;
        case DownloadOutcome::Cancelled: return kExitCancelled;
        case DownloadOutcome::OpenFailed: return kExitOpenFailed;
        case DownloadOutcome::WriteFailed:
        case DownloadOutcome::FileError: return kExitWriteFailed;
        case DownloadOutcome::None:
        case DownloadOutcome::Running: break;
    }
    return kExitUsage;
}

int runDownload(const DownloadOptions& o) {
    ManualResetEvent stop;
    StopSignals signals([&stop] { stop.set(); });

    std::string error;
    std::vector<DownloadTarget> targets = OpenTargets(o.ports, error);
    if (targets.empty()) {
        std::cerr << error << "\n";
        return kExitOpenFailed;
    }
    const bool labelled = targets.size() > 1;
    ConsoleDisplay display(std::cout, StdoutIsTerminal(), targets.size());
    const PortAccess access{.allowSystemConsole = o.allowConsole};
    std::vector<std::unique_ptr<PortDownload>> runs;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        runs.push_back(std::make_unique<PortDownload>(display, i, targets[i], labelled, access));
    }

    // Every port checks the image before any starts, so a refusal leaves
    // nothing half-sent.
    std::vector<DownloadPlan> plans;
    for (auto& run : runs) {
        run->engine.Initialise();
        const ImageLoad load = run->engine.LoadImageFile(o.image);
        if (load.status != LoadStatus::Loaded) {
            display.message(o.image + ": " + load.reason);
            return kExitImageRefused;
        }
        plans.push_back(PlanDownload(load.header, load.familyMatch));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortDownload& run = *runs[i];
        run.window.follow(plans[i], run.engine.record());
        run.code = codeForStart(run.engine.StartDownload());  // a failure has said why in its message
    }

    // Ctrl-C, SIGTERM or SIGHUP cancels every download still running; the window's
    // thread is this one, as for the Cancel button.
    bool anyBusy = true;
    while (anyBusy) {
        const bool stopped = stop.waitFor(std::chrono::milliseconds(250));
        anyBusy = false;
        for (auto& run : runs) {
            if (stopped && run->engine.IsBusy()) run->engine.Cancel();
            run->window.refresh();
            anyBusy = anyBusy || run->engine.IsBusy();
        }
    }
    display.close();

    int code = kExitOk;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortDownload& run = *runs[i];
        if (run.code == kExitOk) run.code = codeForOutcome(run.engine.WaitUntilIdle());
        if (run.code == kExitCancelled) run.window.message("cancelled");
        if (targets[i].device) {
            device::VirtualDevice& dev = *targets[i].device;
            if (run.code == kExitOk) dev.waitForEnd(kGraceAfterEnd);
            dev.stop();
            const device::ExpectedLoad expected = device::ReadExpectedFirmware(o.image);
            std::cout << (labelled ? targets[i].label + ": its virtual device" : "virtual device on " + dev.portPath()) << "\n";
            const int verdictCode = ReportDeviceVerdict(dev.verdict(), expected.ok ? &expected.firmware : nullptr, std::cout);
            if (run.code == kExitOk && (verdictCode != kExitOk || !expected.ok)) run.code = kExitDeviceRefused;
        }
        if (code == kExitOk) code = run.code;
    }
    if (signals.received()) return kExitCancelled;
    return code;
}

}  // namespace

void AddDownloadCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* cmd = app.add_subcommand("download", "Write an image into the device on each port, all at once");
    cmd->add_option("--port", options->ports, "Serial port (COM1 ... COM8, a device path, or \"virtual\"); may repeat")
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->add_option("image", options->image, "Image file (.zpr)")->required();
    cmd->add_flag("--allow-console", options->allowConsole,
                  "Use a port even when it is the system console (refused otherwise)");
    cmd->callback([options, &exitCode] { exitCode = runDownload(*options); });
}

}  // namespace tavrin::cli
