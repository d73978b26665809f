// SPDX-License-Identifier: MIT
#include "support/line_lock.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrin::test {
namespace {

// Sets a tty's lock mask, a termios whose set bits mark the flags that later changes leave alone.
// LockLine and UnlockLine both go through here.
std::string SetLock(const std::string& devicePath, const LockedBits& bits) {
    // O_NOCTTY keeps the tty from becoming the test's controlling terminal.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return devicePath + ": " + std::strerror(errno);
    termios lock{};
    lock.c_iflag = bits.inputFlags;
    lock.c_oflag = bits.outputFlags;
    lock.c_cflag = bits.controlFlags;
    const bool locked = ::ioctl(fd, TIOCSLCKTRMIOS, &lock) == 0;
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (locked) return {};
    return std::string("cannot lock the line bits of ") + devicePath + " (TIOCSLCKTRMIOS: " + std::strerror(error) +
           "; it needs CAP_SYS_ADMIN)";
}

}  // namespace

std::string LockLine(const std::string& devicePath, const LockedBits& bits) { return SetLock(devicePath, bits); }

// An empty mask locks nothing, which releases every flag.
void UnlockLine(const std::string& devicePath) { SetLock(devicePath, {}); }

}  // namespace tavrin::test
