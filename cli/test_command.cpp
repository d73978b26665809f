#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/console_display.h"
#include "cli/console_window.h"
#include "cli/device_report.h"
#include "cli/download_targets.h"
#include "cli/exit_codes.h"
#include "engine/download_engine.h"
#include "serial/system_serial_port.h"

namespace tavrin::cli {
namespace {

struct TestOptions {
    std::string port;
    bool allowConsole = false;
};

int runTest(const TestOptions& o) {
    const std::string& portName = o.port;
    std::string error;
    std::vector<DownloadTarget> targets = OpenTargets({portName}, error);
    if (targets.empty()) {
        std::cerr << error << "\n";
        return kExitOpenFailed;
    }
    ConsoleDisplay display(std::cout, false, 1);
    SteadyClock clock;
    ConsoleWindow window(display, clock, 0, "", targets[0].portName);
    std::unique_ptr<SerialPort> port = CreateSystemSerialPort({.allowSystemConsole = o.allowConsole});
    DownloadEngine engine(window, *port, clock);
    engine.Initialise();

    const StartResult started = engine.StartTest();
    // "Open CommPort Fail" and its reason went out as the message box.
    if (started == StartResult::OpenFailed || started == StartResult::NoPort) return kExitOpenFailed;
    if (started != StartResult::Started) return kExitUsage;
    const DownloadOutcome outcome = engine.WaitUntilIdle();
    int code = outcome == DownloadOutcome::Complete ? kExitOk : kExitWriteFailed;
    if (targets[0].device) {
        device::VirtualDevice& dev = *targets[0].device;
        dev.waitForPackets(1, kGraceAfterEnd);
        dev.stop();
        std::cout << "virtual device on " << dev.portPath() << "\n";
        const int verdictCode = ReportDeviceVerdict(dev.verdict(), nullptr, std::cout);
        if (code == kExitOk) code = verdictCode;
    }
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
    cmd->callback([options, &exitCode] { exitCode = runTest(*options); });
}

}  // namespace tavrin::cli
