// SPDX-License-Identifier: MIT
#include "serial/system_serial_port.h"

#include "serial/linux_serial_port.h"

namespace tavrin {

// The default PortAccess leaves allowSystemConsole false, so the option is set only when a caller
// asks.
std::unique_ptr<SerialPort> CreateSystemSerialPort(const PortAccess& access) {
    LinuxPortOptions options;
    options.allowSystemConsole = access.allowSystemConsole;
    return std::make_unique<LinuxSerialPort>(options);
}

}  // namespace tavrin
