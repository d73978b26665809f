// SPDX-License-Identifier: MIT
#pragma once
// The serial port on Linux: the POSIX port with any baud rate through
// termios2, and the ttys Linux has that must not be sent to refused (the
// kernel console, the master side of a pseudo-terminal).

#include <filesystem>

#include "serial/posix_serial_port.h"

namespace tavrin {

struct LinuxPortOptions {
    // The kernel console is refused unless asked for.
    bool allowSystemConsole = false;
    // Where the console list and the lock files are; tests point them elsewhere.
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    std::filesystem::path lockDirectory = kLockDirectory;
};

class LinuxSerialPort final : public PosixSerialPort {
public:
    explicit LinuxSerialPort(LinuxPortOptions options = {});

private:
    PortResult refuseUnopened(const std::string& path) const override;
    PortResult refuseOpened(int fd, const std::string& path) const override;
    PortResult applyLineSetting(int fd, const LineSetting& setting) override;

    LinuxPortOptions options_;
};

}  // namespace tavrin
