/*
 * Builds the port behind the SerialPort interface, passing the caller's console permission on
 * through the options.
 */
#include "serial/system_serial_port.h"

#include "serial/posix_serial_port.h"

namespace tavrin {

std::unique_ptr<SerialPort> CreateSystemSerialPort(const PortAccess& access) {
    PosixPortOptions options;
    options.allowSystemConsole = access.allowSystemConsole;
    return std::make_unique<PosixSerialPort>(options);
}

}  // namespace tavrin
