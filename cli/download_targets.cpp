#include "cli/download_targets.h"

namespace tavrin::cli {

std::vector<DownloadTarget> OpenTargets(const std::vector<std::string>& ports, std::string& error) {
    std::vector<DownloadTarget> targets;
    for (const std::string& port : ports) {
        DownloadTarget t{port, port, nullptr};
        if (port == kVirtualPort) {
            t.device = device::VirtualDevice::Open(error);
            if (!t.device) return {};
            t.portName = t.device->portPath();
            t.label = std::string(kVirtualPort) + " " + t.portName;  // several virtual ports stay apart
        }
        targets.push_back(std::move(t));
    }
    return targets;
}

}  // namespace tavrin::cli
