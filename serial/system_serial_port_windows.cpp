// SPDX-License-Identifier: MIT
#include "serial/system_serial_port.h"

#include "serial/windows_serial_port.h"

namespace tavrin {

// Windows has no serial console to guard, so `access` asks nothing here.
std::unique_ptr<SerialPort> CreateSystemSerialPort(const PortAccess&) { return std::make_unique<WindowsSerialPort>(); }

}  // namespace tavrin
