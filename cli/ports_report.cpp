// SPDX-License-Identifier: MIT
#include "cli/ports_report.h"

#include <algorithm>

#include "text/shown_text.h"

namespace tavrin::cli {

std::string PortsTable(const std::vector<PortInfo>& ports) {
    struct Row {
        std::string name, path, description;
    };
    std::vector<Row> rows{{"NAME", "DEVICE", "DESCRIPTION"}};
    for (const PortInfo& p : ports) {
        std::string description = ShownText(p.description);
        if (!p.systemConsole.empty()) description += (description.empty() ? "" : " ") + std::string("(system console)");
        rows.push_back({ShownText(p.name), ShownText(p.devicePath), description});
    }
    std::size_t nameWidth = 0, pathWidth = 0;
    for (const Row& r : rows) {
        nameWidth = std::max(nameWidth, r.name.size());
        pathWidth = std::max(pathWidth, r.path.size());
    }
    std::string table;
    for (const Row& r : rows) {
        std::string line = r.name + std::string(nameWidth - r.name.size() + 2, ' ') + r.path;
        if (!r.description.empty()) line += std::string(pathWidth - r.path.size() + 2, ' ') + r.description;
        table += line + '\n';
    }
    return table;
}

nlohmann::ordered_json PortsJson(const std::vector<PortInfo>& ports) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PortInfo& p : ports) {
        list.push_back(nlohmann::ordered_json{{"name", p.name},
                                              {"device", p.devicePath},
                                              {"description", p.description},
                                              {"description_hex", HexBytes(p.description)},
                                              {"system_console", !p.systemConsole.empty()}});
    }
    return list;
}

}  // namespace tavrin::cli
