// SPDX-License-Identifier: MIT
#include <memory>

#include "cli/command_stop.h"
#include "cli/commands.h"
#include "cli/console_display.h"
#include "cli/console_window.h"
#include "cli/device_report.h"
#include "cli/download_targets.h"
#include "engine/exit_codes.h"
#include "cli/output_sink.h"
#include "cli/run_records.h"
#include "engine/download_engine.h"
#include "engine/manual_reset_event.h"
#include "serial/system_serial_port.h"

namespace tavrin::cli {
namespace {

// Sends the test code once through the download engine and reports how that ended. runTest() opens
// the one target, begins its history record, starts the engine and waits until it is idle; a
// cancel or a refused start ends the record and returns early. When the target is a virtual
// device, what it received is judged as well, and that verdict can replace a successful exit code.
struct TestOptions {
    std::string port;
    bool allowConsole = false;
    HistoryOptions history;
};

int runTest(const TestOptions& o) {
    ConsoleDisplay display(ProcessOutput(), false);
    ManualResetEvent stop;
    // Nothing below reads it, but it must stay in scope for the whole run: once it is destroyed,
    // later stop signals are dropped.
    const StopSignals signals = StopSignalsFor(stop, display);
    const std::string& portName = o.port;
    std::string error;
    std::vector<DownloadTarget> targets = OpenTargets({portName}, error);
    if (targets.empty()) {
        display.message(error);
        return kExitOpenFailed;
    }
    SteadyClock clock;
    ConsoleWindow window(display, clock, 0, "", targets[0].portName);
    std::unique_ptr<SerialPort> port = CreateSystemSerialPort({.allowSystemConsole = o.allowConsole});
    DownloadEngine engine(window, *port, clock);
    RunRecords records(o.history, "test", display);
    // The command's only run, so its number is the 0 that the end() calls below pass. It begins
    // before the cancel check so that a cancelled test is recorded too.
    records.begin(targets[0].given, targets[0].portName, "", nullptr, nullptr);

    // The test code is one short write: a signal before it keeps it from
    // going out, one after it lets it finish.
    if (stop.isSet()) {
        window.finished(EndWithoutRun(RunKind::Test, Outcome::Cancelled));
        records.end(0, EndWithoutRun(RunKind::Test, Outcome::Cancelled));
        return kExitCancelled;
    }
    const StartResult start = engine.StartTest(targets[0].portName);
    if (!start.started) {
        window.finished(start.refusal);
        records.end(0, start.refusal);
        return start.refusal.exitCode;
    }
    RunEnd end = engine.WaitUntilIdle();
    window.finished(end);
    int code = end.exitCode;
    if (targets[0].device) {
        device::VirtualDevice& dev = *targets[0].device;
        // An idle engine does not mean the device has read the packet yet, so the device gets up
        // to kGraceAfterEnd before its verdict is taken.
        dev.waitForPackets(1, kGraceAfterEnd);
        dev.stop();
        int verdictCode = kExitOk;
        display.line(VerdictText("virtual device on " + dev.portPath(), dev.verdict(), nullptr, verdictCode));
        // An engine failure keeps its own code; the device's verdict counts only when the engine
        // ended with kExitOk.
        if (code == kExitOk) code = verdictCode;
    }
    // The record gets the combined code, the one the command exits with.
    end.exitCode = code;
    records.end(0, end);
    return code;
}

}  // namespace

void AddTestCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<TestOptions>();
    CLI::App* cmd = app.add_subcommand("test", "Send the test code once at 115200 baud, odd parity");
    cmd->add_option("--port", options->port,
                    "Serial port (COM1 ... COM8 or a device path; on Windows COM1 ... COM256), "
                    "or \"virtual\" (Linux only)")->required();
    cmd->add_flag("--allow-console", options->allowConsole,
                  "Use the port even when it is the system console (refused otherwise)");
    AddRunHistoryOptions(*cmd, options->history);
    cmd->callback([options, &exitCode] { exitCode = runTest(*options); });
}

}  // namespace tavrin::cli
