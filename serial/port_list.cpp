// SPDX-License-Identifier: MIT
#include "serial/port_list.h"

#include <algorithm>
#include <cctype>

namespace tavrin {

namespace {

// Merges the fixed names COM1 to COM8 with the ports a scan found and sorts them by name.
// PortListItems keeps just the names of what PortListEntries builds, so both give the same order.
// Names compare character by character, not by number: COM10 lands between COM1 and COM2, unlike
// in the Windows scan.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

}  // namespace

std::vector<PortInfo> PortListEntries(const std::vector<PortInfo>& machinePorts) {
    std::vector<PortInfo> entries;
    const auto listed = [&entries](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&name](const PortInfo& p) { return p.name == name; });
    };
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "COM" + std::to_string(i);
        const auto machine = std::find_if(machinePorts.begin(), machinePorts.end(),
                                          [&name](const PortInfo& p) { return p.name == name; });
        // Copying the scanned entry whole keeps its description, console and noDevice flag.
        entries.push_back(machine != machinePorts.end() ? *machine
                                                        : PortInfo{name, DevicePathForPortName(name), {}, {}});
    }
    for (const PortInfo& port : machinePorts) {
        // Skips ports the loop above took over and names repeated in the scan; the match is exact,
        // case included.
        if (!listed(port.name)) entries.push_back(port);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PortInfo& a, const PortInfo& b) { return LessIgnoringCase(a.name, b.name); });
    return entries;
}

std::vector<std::string> PortListItems(const std::vector<PortInfo>& machinePorts) {
    std::vector<std::string> names;
    for (const PortInfo& entry : PortListEntries(machinePorts)) names.push_back(entry.name);
    return names;
}

}  // namespace tavrin
