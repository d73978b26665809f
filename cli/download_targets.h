// SPDX-License-Identifier: MIT
#pragma once
// The ports a download or test command was given. "virtual" is a virtual
// device opened here in the process, on a pseudo-terminal of its own.

#include <memory>
#include <string>
#include <vector>

#include "device/virtual_device.h"

namespace tavrin::cli {

inline constexpr const char* kVirtualPort = "virtual";

struct DownloadTarget {
    // As the user named it, escaped as text from outside is, and made unique:
    // a port named twice runs twice (the second finds it busy) and each run's
    // lines must be told apart.
    std::string label;
    std::string portName;  // what the engine opens
    // As the user named it, bytes and all ("virtual <pty>" for a virtual
    // device): what the record keeps as its port.
    std::string given;
    std::unique_ptr<device::VirtualDevice> device;
};

// nullopt-like: an empty vector and `error` when a virtual device cannot be opened.
std::vector<DownloadTarget> OpenTargets(const std::vector<std::string>& ports, std::string& error);

}  // namespace tavrin::cli
