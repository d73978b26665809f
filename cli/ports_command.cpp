#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/console_signals.h"
#include "cli/exit_codes.h"
#include "serial/port_list.h"

namespace tavrin::cli {
namespace {

void PrintTable(const std::vector<PortInfo>& ports) {
    std::size_t nameWidth = 4, pathWidth = 6;
    for (const PortInfo& p : ports) {
        nameWidth = std::max(nameWidth, p.name.size());
        pathWidth = std::max(pathWidth, p.devicePath.size());
    }
    auto row = [&](const std::string& name, const std::string& path, const std::string& description) {
        std::string line = name + std::string(nameWidth - name.size() + 2, ' ') + path;
        if (!description.empty()) line += std::string(pathWidth - path.size() + 2, ' ') + description;
        std::cout << line << '\n';
    };
    row("NAME", "DEVICE", "DESCRIPTION");
    for (const PortInfo& p : ports) {
        std::string description = p.description;
        if (!p.systemConsole.empty()) description += (description.empty() ? "" : " ") + std::string("(system console)");
        row(p.name, p.devicePath, description);
    }
}

void PrintJson(const std::vector<PortInfo>& ports) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PortInfo& p : ports) {
        list.push_back(nlohmann::ordered_json{{"name", p.name},
                                              {"device", p.devicePath},
                                              {"description", p.description},
                                              {"system_console", !p.systemConsole.empty()}});
    }
    std::cout << list.dump(2) << '\n';
}

}  // namespace

void AddPortsCommand(CLI::App& app, int& exitCode) {
    auto* command = app.add_subcommand("ports", "List the serial ports: name, device path, description");
    auto json = std::make_shared<bool>(false);
    command->add_flag("--json", *json, "Print the list as JSON");
    command->callback([json, &exitCode] {
        EndOnStopSignals();  // nothing held that a cancel must close
        const std::vector<PortInfo> ports = ListPorts();
        if (*json) {
            PrintJson(ports);
        } else {
            PrintTable(ports);
        }
        exitCode = kExitOk;
    });
}

}  // namespace tavrin::cli
