// SPDX-License-Identifier: MIT
#pragma once
// What a record says of the adapter behind a port: USB vendor:product, serial
// number and the /dev/serial/by-id name, where the system knows them.

#include <filesystem>
#include <string>

namespace tavrin::history {

// Empty for a port with no USB adapter behind it (a pseudo-terminal, a
// built-in port). Roots given for tests.
std::string AdapterText(const std::string& devicePath, const std::filesystem::path& sysRoot = "/sys",
                        const std::filesystem::path& devRoot = "/dev");

}  // namespace tavrin::history
