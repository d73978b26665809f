// SPDX-License-Identifier: MIT
#include "cli/download_targets.h"

#include <set>

#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// "NAME", then "NAME #2", "NAME #3" ... for the same name again. Labels are
// printed, in JSON too: they are the names as shown, and kept apart as shown,
// so two names that differ only in bytes shown alike still get two labels.
std::string uniqueLabel(const std::string& rawName, std::set<std::string>& taken) {
    const std::string name = ShownText(rawName);
    std::string label = name;
    for (int n = 2; taken.count(label) > 0; ++n) label = name + " #" + std::to_string(n);
    taken.insert(label);
    return label;
}

}  // namespace

std::vector<DownloadTarget> OpenTargets(const std::vector<std::string>& ports, std::string& error) {
    std::vector<DownloadTarget> targets;
    std::set<std::string> taken;
    for (const std::string& port : ports) {
        DownloadTarget t{port, port, port, nullptr};
        if (port == kVirtualPort) {
            t.device = device::VirtualDevice::Open(error);
            if (!t.device) return {};
            t.portName = t.device->portPath();
            t.label = std::string(kVirtualPort) + " " + t.portName;  // several virtual ports stay apart
        }
        t.given = t.label;
        t.label = uniqueLabel(t.label, taken);
        targets.push_back(std::move(t));
    }
    return targets;
}

}  // namespace tavrin::cli
