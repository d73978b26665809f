#include "cli/download_targets.h"

#include <set>

namespace tavrin::cli {
namespace {

// "NAME", then "NAME #2", "NAME #3" ... for the same name again.
std::string uniqueLabel(const std::string& name, std::set<std::string>& taken) {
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
        DownloadTarget t{port, port, nullptr};
        if (port == kVirtualPort) {
            t.device = device::VirtualDevice::Open(error);
            if (!t.device) return {};
            t.portName = t.device->portPath();
            t.label = std::string(kVirtualPort) + " " + t.portName;  // several virtual ports stay apart
        }
        t.label = uniqueLabel(t.label, taken);
        targets.push_back(std::move(t));
    }
    return targets;
}

}  // namespace tavrin::cli
