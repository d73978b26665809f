// SPDX-License-Identifier: MIT
#include <iostream>

#include "cli/commands.h"
#include "console/console_signals.h"
#include "engine/exit_codes.h"
#include "cli/json_text.h"
#include "cli/ports_report.h"

namespace tavrin::cli {

// Registers the `ports` subcommand, whose callback lists the serial ports and prints them as a
// table or as JSON.
void AddPortsCommand(CLI::App& app, int& exitCode) {
    auto* command = app.add_subcommand("ports", "List the serial ports: name, device path, description (the console and ports with no device marked)");
    // CLI11 fills the flag and runs the callback during parsing, after this function has returned,
    // so the callback's copy of the pointer keeps the flag alive.
    auto json = std::make_shared<bool>(false);
    command->add_flag("--json", *json, "Print the list as JSON");
    command->callback([json, &exitCode] {
        EndOnStopSignals(kExitCancelled);  // nothing held that a cancel must close
        const std::vector<PortInfo> ports = ListPorts();
        if (*json) {
            std::cout << JsonText(PortsJson(ports), 2) << '\n';
        } else {
            std::cout << PortsTable(ports);
        }
        exitCode = kExitOk;
    });
}

}  // namespace tavrin::cli
