// SPDX-License-Identifier: MIT
#pragma once
// Whether a UART answers behind a ttyS. The 8250 driver registers its ports
// (ttyS0 ... ttyS31) whether or not there is a chip behind them; a port
// without one has UART type 0 (unknown) in its sysfs entry, and opening it
// gives nothing but input/output errors. Linux only.

#include <filesystem>
#include <string>

namespace tavrin {

// `ttyDir` is the tty's sysfs directory (/sys/class/tty/ttyS1): false when
// its `type` is 0, missing or unreadable, or it has no `device`.
bool UartKnownIn(const std::filesystem::path& ttyDir);

// Whether `devicePath` is a serial-core tty (it has a UART type) with no UART
// behind it, found by the node's device number under <sysRoot>/dev/char, so
// a link or another name of the same tty counts. False for anything else:
// a USB adapter, a pseudo-terminal, a path that is no device.
bool NoUartBehind(const std::string& devicePath, const std::filesystem::path& sysRoot = "/sys");

}  // namespace tavrin
