// SPDX-License-Identifier: MIT
#include "serial/linux_serial_port.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "serial/port_cause_posix.h"
#include "serial/system_console.h"
#include "serial/tty_modes.h"
#include "serial/uart_presence.h"

namespace tavrin {

LinuxSerialPort::LinuxSerialPort(LinuxPortOptions options)
    : PosixSerialPort(options.lockDirectory), options_(std::move(options)) {}

PortResult LinuxSerialPort::refuseUnopened(const std::string& path) const {
    // A ttyS without a UART opens, then fails every request with an
    // input/output error; it is not opened at all.
    if (NoUartBehind(path, options_.sysRoot)) {
        return PortResult::failure(PortCause::NotFound, SystemCode::none(),
                                   path + ": no such port (no UART behind it)");
    }
    if (options_.allowSystemConsole) return PortResult::success();
    const std::string console = ConsoleBehind(path, options_.sysRoot, options_.devRoot);
    if (console.empty()) return PortResult::success();
    return PortResult::failure(PortCause::Console, SystemCode::none(),
                               path + ": this is the system console (" + console +
                                   "); sending to it would disturb the machine, so it is used only "
                                   "when asked for explicitly");
}

PortResult LinuxSerialPort::refuseOpened(int fd, const std::string& path) const {
    // /dev/ptmx makes a new pseudo-terminal at every open, with nothing on
    // its other side: a download would "complete" into thin air.
    if (int ptyNumber = 0; ::ioctl(fd, TIOCGPTN, &ptyNumber) == 0) {
        return PortResult::failure(PortCause::NotASerialLine, SystemCode::none(),
                                   path +
                                       ": the master side of a pseudo-terminal, not a serial port "
                                       "(each open makes a new terminal with no device behind it)");
    }
    return PortResult::success();
}

PortResult LinuxSerialPort::applyLineSetting(int fd, const LineSetting& setting) {
    TtyModes current;
    if (!ReadTtyModes(fd, current)) {
        const int error = errno;
        return PortResult::failure(PortCause::NotASerialLine, SystemCode::fromErrno(error), "not a serial port");
    }
    const TtyModes wanted = ModesForLineSetting(current, setting);
    if (!WriteTtyModes(fd, wanted)) {
        const int error = errno;
        return PortResult::failure(PortCause::SettingRefused, SystemCode::fromErrno(error),
                                   "cannot set " + std::to_string(setting.baud) + " baud: " + std::strerror(error));
    }
    // Drivers take settings they cannot make without a word (a USB adapter
    // without odd parity, a line whose bits are locked): every packet would
    // then go out wrong, so the line is read back whole.
    TtyModes applied;
    if (!ReadTtyModes(fd, applied)) {
        const int error = errno;
        return ErrnoFailure(error, "cannot read the line setting back: " + std::string(std::strerror(error)));
    }
    if (const std::string mismatch = LineSettingMismatch(wanted, applied, KindOfLine(fd)); !mismatch.empty()) {
        return PortResult::failure(PortCause::SettingRefused, SystemCode::none(), mismatch);
    }
    return PortResult::success();
}

}  // namespace tavrin
