// SPDX-License-Identifier: MIT
#pragma once
// The kernel's line state of a tty (its termios2), in a form that does not drag
// the kernel's termios headers along: they clash with glibc's <termios.h>, so
// only tty_modes_linux.cpp includes them. The flag values are the kernel's;
// glibc's <termios.h> names the same values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/line_setting.h"

namespace tavrin {

struct TtyModes {
    std::uint32_t inputFlags = 0;    // c_iflag
    std::uint32_t outputFlags = 0;   // c_oflag
    std::uint32_t controlFlags = 0;  // c_cflag
    std::uint32_t localFlags = 0;    // c_lflag
    std::uint8_t lineDiscipline = 0;
    std::array<std::uint8_t, 19> controlChars{};
    std::uint32_t inputSpeed = 0;    // c_ispeed, meaningful with the custom-baud flag
    std::uint32_t outputSpeed = 0;   // c_ospeed
};

// The control-flag value that says "the baud is in inputSpeed/outputSpeed"
// (the kernel's BOTHER, which glibc does not name).
extern const std::uint32_t kCustomBaudFlag;

// The driver's current modes changed for `setting`: 8 data bits, the parity,
// the stop bits the setting implies, raw bytes both ways, parity checking on,
// no flow control of any kind, receiver on, modem lines ignored. Everything
// else keeps the driver's value.
TtyModes ModesForLineSetting(const TtyModes& current, const LineSetting& setting);

// The setting a mode value stands for, or nullopt when it is not 8 data bits or
// its stop bits do not follow from its baud and parity. A pseudo-terminal keeps
// PARODD and CSTOPB but always clears PARENB; with `parityEnableDropped` the
// parity is told from what is left: PARODD means odd, and one stop bit where
// "none" would have two means even.
std::optional<LineSetting> LineSettingOfModes(const TtyModes& modes, bool parityEnableDropped = false);

// A pseudo-terminal holds less of a line setting than a serial line: it
// always clears PARENB (and forces CS8 and CREAD), but keeps PARODD, CSTOPB
// and the baud.
enum class LineKind { SerialLine, PseudoTerminal };

// Why the modes a driver made (`applied`, read back after setting) are not the
// ones asked for (`wanted`, from ModesForLineSetting), in words such as "the
// port did not take odd parity"; empty when every part the device depends on
// is there: the baud (within 3 %), 8 data bits, the parity, the stop bits, and
// the raw line (no XON/XOFF or RTS/CTS flow control, no output processing,
// receiver on, modem lines ignored). Several differences are joined by "; ".
std::string LineSettingMismatch(const TtyModes& wanted, const TtyModes& applied, LineKind kind);

// Whether `fd` is a pseudo-terminal (master or slave) or another tty.
LineKind KindOfLine(int fd);

// TCGETS2 / TCSETS2 on a descriptor. errno is left set on failure.
bool ReadTtyModes(int fd, TtyModes& modes);
bool WriteTtyModes(int fd, const TtyModes& modes);

// The line setting a tty is set to: baud, parity and, through stopBits(), the
// stop bits it implies. On a pty master this is the slave's setting, so a
// virtual device can see what each packet was sent under. nullopt when the
// descriptor is no tty or the setting is not one this program uses (not 8
// data bits, or stop bits that do not follow from baud and parity).
std::optional<LineSetting> ReadTtyLineSetting(int fd);

}  // namespace tavrin
