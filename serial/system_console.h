// SPDX-License-Identifier: MIT
#pragma once
// On servers, virtual machines and single-board computers the kernel's
// console is often a serial port (COM1 is /dev/ttyS0). A download into it
// would scramble the console and leave it at another baud, so the port layer
// needs to recognise it.

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {

// The ttys the kernel console writes to, from <sysRoot>/class/tty/console/active
// ("tty0 ttyS0" -> {"tty0", "ttyS0"}); empty when the file cannot be read.
std::vector<std::string> ConsoleTtyNames(const std::filesystem::path& sysRoot);

// The console tty that `devicePath` leads to, compared by device number (so a
// link or another name of the same tty counts), or "" when it leads to none.
std::string ConsoleBehind(const std::string& devicePath, const std::filesystem::path& sysRoot = "/sys",
                          const std::filesystem::path& devRoot = "/dev");

}  // namespace tavrin
