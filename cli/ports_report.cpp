// SPDX-License-Identifier: MIT
#include "cli/ports_report.h"

#include <algorithm>
#include <utility>

#include "cli/json_text.h"
#include "text/alike_text.h"
#include "text/shown_text.h"

namespace tavrin::cli {

// Turns the port list into the two forms the command can print: an aligned text table and an
// ordered JSON array. Both keep the order of the list and mark the system console and ports with
// no device, the table as words after the description, the JSON as booleans. The table collects
// its rows first and measures them before writing a line, because the column widths depend on the
// longest entry.
std::string PortsTable(const std::vector<PortInfo>& ports) {
    struct Row {
        std::string name, path, description;
    };
    // Two names that would read alike are told apart by their bytes.
    std::vector<std::string> names;
    for (const PortInfo& p : ports) names.push_back(p.name);
    const std::vector<std::string> shownNames = ShownApart(names);
    std::vector<Row> rows{{"NAME", "DEVICE", "DESCRIPTION"}};
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const PortInfo& p = ports[i];
        std::string description = ShownText(p.description);
        for (const auto& [marked, mark] : {std::pair{!p.systemConsole.empty(), "(system console)"},
                                           std::pair{p.noDevice, "(no device)"}}) {
            if (!marked) continue;
            // The space goes in only after earlier text, so an empty description with both marks
            // becomes "(system console) (no device)".
            if (!description.empty()) description += ' ';
            description += mark;
        }
        rows.push_back({shownNames[i], ShownText(p.devicePath), description});
    }
    std::size_t nameWidth = 0, pathWidth = 0;
    // The header is one of the rows, so a column is never narrower than its title.
    for (const Row& r : rows) {
        nameWidth = std::max(nameWidth, r.name.size());
        pathWidth = std::max(pathWidth, r.path.size());
    }
    std::string table;
    for (const Row& r : rows) {
        // Two spaces part the columns: with names "COM1" and "ttyUSB0" the width is 7, so "COM1"
        // gets 7 - 4 + 2 = 5 spaces.
        std::string line = r.name + std::string(nameWidth - r.name.size() + 2, ' ') + r.path;
        if (!r.description.empty()) line += std::string(pathWidth - r.path.size() + 2, ' ') + r.description;
        table += line + '\n';
    }
    return table;
}

nlohmann::ordered_json PortsJson(const std::vector<PortInfo>& ports) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PortInfo& p : ports) {
        nlohmann::ordered_json port = {{"name", p.name}};
        PutHexOfText(port, "name", p.name);
        port["device"] = p.devicePath;
        PutHexOfText(port, "device", p.devicePath);
        port["description"] = p.description;
        port["description_hex"] = HexBytes(p.description);
        port["system_console"] = !p.systemConsole.empty();
        port["no_device"] = p.noDevice;
        list.push_back(std::move(port));
    }
    return list;
}

}  // namespace tavrin::cli
