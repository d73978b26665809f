// SPDX-License-Identifier: MIT
// The one file that includes the kernel's termios headers (see tty_modes.h).
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <string>

#include "serial/line_mismatch.h"
#include "serial/tty_modes.h"

namespace tavrin {

const std::uint32_t kCustomBaudFlag = BOTHER;

static_assert(sizeof(termios2{}.c_cc) == std::tuple_size_v<decltype(TtyModes{}.controlChars)>);

namespace {

TtyModes FromKernel(const termios2& t) {
    TtyModes m;
    m.inputFlags = t.c_iflag;
    m.outputFlags = t.c_oflag;
    m.controlFlags = t.c_cflag;
    m.localFlags = t.c_lflag;
    m.lineDiscipline = t.c_line;
    std::copy(std::begin(t.c_cc), std::end(t.c_cc), m.controlChars.begin());
    m.inputSpeed = t.c_ispeed;
    m.outputSpeed = t.c_ospeed;
    return m;
}

termios2 ToKernel(const TtyModes& m) {
    termios2 t{};
    t.c_iflag = m.inputFlags;
    t.c_oflag = m.outputFlags;
    t.c_cflag = m.controlFlags;
    t.c_lflag = m.localFlags;
    t.c_line = m.lineDiscipline;
    std::copy(m.controlChars.begin(), m.controlChars.end(), std::begin(t.c_cc));
    t.c_ispeed = m.inputSpeed;
    t.c_ospeed = m.outputSpeed;
    return t;
}

// Unix98 pty masters (/dev/ptmx clones) and slaves (/dev/pts/N).
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int majorNumber = major(st.st_rdev);
    return (majorNumber >= 128 && majorNumber <= 143) || (majorNumber == 5 && minor(st.st_rdev) == 2);
}

Parity ParityOf(std::uint32_t controlFlags) {
    if (!(controlFlags & PARENB)) return Parity::None;
    return (controlFlags & PARODD) ? Parity::Odd : Parity::Even;
}

}  // namespace

LineKind KindOfLine(int fd) { return IsPseudoTerminal(fd) ? LineKind::PseudoTerminal : LineKind::SerialLine; }

std::string LineSettingMismatch(const TtyModes& wanted, const TtyModes& applied, LineKind kind) {
    LineMismatches mismatches;
    mismatches.baud(wanted.outputSpeed, applied.outputSpeed);
    if ((applied.controlFlags & CSIZE) != CS8) mismatches.dataBits();

    // A pseudo-terminal always clears PARENB, whatever was asked; what it can
    // hold of the parity is PARODD. There, even parity and none look alike,
    // and only the stop bits below tell S250N from the others.
    std::uint32_t parityBits = PARENB | PARODD | CMSPAR;
    if (kind == LineKind::PseudoTerminal) parityBits &= ~static_cast<std::uint32_t>(PARENB);
    if ((applied.controlFlags & parityBits) != (wanted.controlFlags & parityBits)) {
        mismatches.parity(ParityOf(wanted.controlFlags));
    }
    if ((applied.controlFlags & CSTOPB) != (wanted.controlFlags & CSTOPB)) {
        mismatches.stopBits((wanted.controlFlags & CSTOPB) ? 2 : 1);
    }

    // The raw line: flow control would hold bytes back or eat 0x11/0x13 of
    // a block, output processing would change them, and a line that waits for
    // modem signals or has its receiver off is not the line the device expects.
    if (applied.inputFlags & (IXON | IXOFF)) mismatches.flowControl("XON/XOFF");
    if (applied.controlFlags & CRTSCTS) mismatches.flowControl("RTS/CTS");
    if (applied.outputFlags & OPOST) mismatches.add("the port kept output processing (OPOST)");
    if (!(applied.controlFlags & CREAD)) mismatches.add("the port did not turn its receiver on (CREAD)");
    if (!(applied.controlFlags & CLOCAL)) mismatches.add("the port did not take CLOCAL (modem lines ignored)");
    return mismatches.text();
}

TtyModes ModesForLineSetting(const TtyModes& current, const LineSetting& setting) {
    TtyModes m = current;

    // Raw both ways: every byte of a block leaves as it is (a 0x0A stays one
    // 0x0A), and nothing received is translated, echoed or turned into a signal.
    m.outputFlags &= ~static_cast<std::uint32_t>(OPOST);
    m.localFlags &= ~static_cast<std::uint32_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    m.inputFlags &= ~static_cast<std::uint32_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                                                IXON | IXOFF | IXANY | IMAXBEL);
    m.inputFlags |= INPCK;

    m.controlFlags &= ~static_cast<std::uint32_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    m.controlFlags |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    if (setting.parity != Parity::None) m.controlFlags |= PARENB;
    if (setting.parity == Parity::Odd) m.controlFlags |= PARODD;
    if (setting.stopBits() == 2) m.controlFlags |= CSTOPB;
    m.inputSpeed = setting.baud;
    m.outputSpeed = setting.baud;

    // Nobody reads this port; a read that did happen should return at once.
    m.controlChars[VMIN] = 0;
    m.controlChars[VTIME] = 0;
    return m;
}

std::optional<LineSetting> LineSettingOfModes(const TtyModes& modes, bool parityEnableDropped) {
    if ((modes.controlFlags & CSIZE) != CS8 || modes.outputSpeed == 0) return std::nullopt;
    const bool twoStopBits = (modes.controlFlags & CSTOPB) != 0;
    LineSetting setting{modes.outputSpeed, Parity::None};
    if (modes.controlFlags & PARENB) {
        setting.parity = (modes.controlFlags & PARODD) ? Parity::Odd : Parity::Even;
    } else if (parityEnableDropped) {
        if (modes.controlFlags & PARODD) {
            setting.parity = Parity::Odd;
        } else if (!twoStopBits && setting.baud != 140000) {
            setting.parity = Parity::Even;
        }
    }
    if (setting.stopBits() != (twoStopBits ? 2 : 1)) return std::nullopt;
    return setting;
}

bool ReadTtyModes(int fd, TtyModes& modes) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    modes = FromKernel(t);
    return true;
}

bool WriteTtyModes(int fd, const TtyModes& modes) {
    const termios2 t = ToKernel(modes);
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<LineSetting> ReadTtyLineSetting(int fd) {
    TtyModes modes;
    if (!ReadTtyModes(fd, modes)) return std::nullopt;
    return LineSettingOfModes(modes, IsPseudoTerminal(fd));
}

}  // namespace tavrin
