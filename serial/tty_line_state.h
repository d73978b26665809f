#pragma once
#include <optional>

#include "serial/line_setting.h"

namespace tavrin {

// The line setting a tty is set to: baud, parity and, through stopBits(), the
// stop bits it implies. On a pty master this is the slave's setting, so a
// virtual device can see what each packet was sent under. nullopt when the
// descriptor is no tty or the setting is not one this program uses (not 8
// data bits, or stop bits that do not follow from baud and parity).
std::optional<LineSetting> ReadTtyLineSetting(int fd);

}  // namespace tavrin
