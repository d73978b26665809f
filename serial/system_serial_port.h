#pragma once
#include <memory>

#include "serial/serial_port.h"

namespace tavrin {

// The serial port backend of the platform this program was built for.
std::unique_ptr<SerialPort> CreateSystemSerialPort();

}  // namespace tavrin
