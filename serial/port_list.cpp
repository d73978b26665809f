// SPDX-License-Identifier: MIT
#include "serial/port_list.h"

#include <algorithm>
#include <cctype>

namespace tavrin {

namespace {

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

}  // namespace

std::vector<std::string> PortListItems(const std::vector<PortInfo>& machinePorts) {
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i)
        names.push_back("COM" + std::to_string(i));
    for (const PortInfo& port : machinePorts) {
        if (std::find(names.begin(), names.end(), port.name) == names.end())
            names.push_back(port.name);
    }
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

}  // namespace tavrin
