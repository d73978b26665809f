#include "serial/system_serial_port.h"

#include "serial/posix_serial_port.h"

namespace tavrin {

std::unique_ptr<SerialPort> CreateSystemSerialPort() { return std::make_unique<PosixSerialPort>(); }

}  // namespace tavrin
