// SPDX-License-Identifier: MIT
#include <memory>

#include "cli/command_stop.h"
#include "cli/commands.h"
#include "console/console_display.h"
#include "cli/console_window.h"
#include "cli/download_targets.h"
#include "engine/exit_codes.h"
#include "console/output_sink.h"
#include "cli/port_run.h"
#include "engine/manual_reset_event.h"
#include "serial/system_serial_port.h"

namespace tavrin::cli {
namespace {

struct TestOptions {
    std::string port;
    bool allowConsole = false;
    HistoryOptions history;
};

int runTest(const TestOptions& o) {
    ConsoleDisplay display(ProcessOutput(), false);
    ManualResetEvent stop;
    const StopSignals signals = StopSignalsFor(stop, display);
    std::string error;
    std::vector<DownloadTarget> targets = OpenTargets({o.port}, error);
    if (targets.empty()) {
        display.message(error);
        return kExitOpenFailed;
    }
    SteadyClock clock;
    RunRecords records = CommandRecords(o.history, display);
    PortRun run(RunKind::Test, std::make_unique<ConsoleWindow>(display, clock, 0, "", targets[0].portName),
                CreateSystemSerialPort({.allowSystemConsole = o.allowConsole}), clock, &records);
    // The test code is one short write: a signal before it keeps it from
    // going out, one after it lets it finish.
    run.Start(targets[0], stop.isSet());
    return run.Finish(targets[0], "", false).exitCode;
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
