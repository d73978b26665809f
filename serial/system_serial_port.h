// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "serial/serial_port.h"

namespace tavrin {

struct PortAccess {
    // The kernel console is a serial port on many machines; sending a
    // download into it is refused unless the user names it on purpose.
    bool allowSystemConsole = false;
};

// The serial port backend of the platform this program was built for.
std::unique_ptr<SerialPort> CreateSystemSerialPort(const PortAccess& access = {});

}  // namespace tavrin
