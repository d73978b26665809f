// SPDX-License-Identifier: MIT
#include "serial/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "serial/open_error_text.h"
#include "serial/port_list.h"
#include "serial/system_console.h"
#include "serial/tty_modes.h"
#include "serial/write_timing.h"

namespace tavrin {
namespace {

using Nanoseconds = std::int64_t;
constexpr Nanoseconds kNanosPerMilli = 1'000'000;
constexpr Nanoseconds kNanosPerSecond = 1'000'000'000;

Nanoseconds MonotonicNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanoseconds>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

int PollTimeoutMs(Nanoseconds deadline) {
    const Nanoseconds left = deadline - MonotonicNow();
    if (left <= 0) return 0;
    return static_cast<int>((left + kNanosPerMilli - 1) / kNanosPerMilli);
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

LinuxSerialPort::LinuxSerialPort(LinuxPortOptions options)
    : options_(std::move(options)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      abortFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      lockFile_(options_.lockDirectory) {}

LinuxSerialPort::~LinuxSerialPort() {
    release();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (abortFd_ >= 0) ::close(abortFd_);
}

PortResult LinuxSerialPort::claim(const std::string& portName) {
    release();
    const std::string path = DevicePathForPortName(portName);
    if (!options_.allowSystemConsole) {
        const std::string console = ConsoleBehind(path, options_.sysRoot, options_.devRoot);
        if (!console.empty()) {
            return PortResult::failure(EPERM, path + ": this is the system console (" + console +
                                                  "); sending to it would disturb the machine, so it is used only "
                                                  "when asked for explicitly");
        }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return PortResult::failure(error, path + ": " + OpenErrorText(path, error, options_.lockDirectory));
    }
    auto fail = [&](const PortResult& failure) {
        ::close(fd);  // also drops the advisory lock
        return failure;
    };
    if (!::isatty(fd)) return fail(PortResult::failure(ENOTTY, path + ": not a serial port"));
    // /dev/ptmx makes a new pseudo-terminal at every open, with nothing on
    // its other side: a download would "complete" into thin air.
    if (int ptyNumber = 0; ::ioctl(fd, TIOCGPTN, &ptyNumber) == 0) {
        return fail(PortResult::failure(ENOTTY, path + ": the master side of a pseudo-terminal, not a serial port "
                                                       "(each open makes a new terminal with no device behind it)"));
    }
    // The advisory lock first: a second opener must fail here, before it could
    // touch the first one's exclusive flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);  // before looking for the holder, which must not find this descriptor
        return PortResult::failure(error, path + ": " + OpenErrorText(path, error, options_.lockDirectory));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        return fail(PortResult::failure(error, path + ": " + ErrnoText(error)));
    }
    // One lock file per device, whichever link led to it.
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(path, ec);
    if (PortResult locked = lockFile_.acquire(ec ? path : device.string()); !locked) return fail(locked);
    // Refuses other openers (but root) from now until release().
    ::ioctl(fd, TIOCEXCL);
    claimFd_ = fd;
    claimedDevice_ = st.st_rdev;
    claimForSession_ = false;
    return PortResult::success();
}

void LinuxSerialPort::release() {
    claimForSession_ = false;  // close() below must not come back here
    close();
    if (claimFd_ < 0) return;
    ::ioctl(claimFd_, TIOCNXCL);
    ::flock(claimFd_, LOCK_UN);
    ::close(claimFd_);
    claimFd_ = -1;
    claimForSession_ = false;
    lockFile_.release();
}

PortResult LinuxSerialPort::checkClaimedDevice(const std::string& path) const {
    pollfd p{claimFd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return PortResult::failure(ENODEV, path + ": the port has hung up (adapter unplugged?)");
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        return PortResult::failure(error, path + ": " + ErrnoText(error));
    }
    if (st.st_rdev != claimedDevice_) {
        return PortResult::failure(ENXIO, path + ": now leads to another device than the one this download began on");
    }
    return PortResult::success();
}

PortResult LinuxSerialPort::open(const std::string& portName, const LineSetting& setting) {
    close();
    const std::string path = DevicePathForPortName(portName);
    if (wakeFd_ < 0) return PortResult::failure(EMFILE, path + ": cannot create the wake-up descriptor");
    if (claimFd_ < 0) {
        if (PortResult claimed = claim(portName); !claimed) return claimed;
        claimForSession_ = true;
    } else if (PortResult same = checkClaimedDevice(path); !same) {
        return same;
    }

    // The claim's exclusive flag refuses every opener, this one too.
    ::ioctl(claimFd_, TIOCNXCL);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    ::ioctl(claimFd_, TIOCEXCL);
    auto fail = [&](int error, const std::string& reason) {
        if (fd >= 0) ::close(fd);
        if (claimForSession_) release();
        return PortResult::failure(error, path + ": " + reason);
    };
    if (fd < 0) return fail(openError, OpenErrorText(path, openError, options_.lockDirectory));
    // The name may have been re-pointed between the check and the open.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_rdev != claimedDevice_) {
        return fail(ENXIO, "now leads to another device than the one this download began on");
    }

    TtyModes current;
    if (!ReadTtyModes(fd, current)) {
        const int error = errno;
        return fail(error == ENOTTY || error == EINVAL ? ENOTTY : error, "not a serial port");
    }
    const TtyModes wanted = ModesForLineSetting(current, setting);
    if (!WriteTtyModes(fd, wanted)) {
        const int error = errno;
        return fail(error, "cannot set " + std::to_string(setting.baud) + " baud: " + ErrnoText(error));
    }
    // Drivers take settings they cannot make without a word (a USB adapter
    // without odd parity, a line whose bits are locked): every packet would
    // then go out wrong, so the line is read back whole.
    TtyModes applied;
    if (!ReadTtyModes(fd, applied)) {
        const int error = errno;
        return fail(error, "cannot read the line setting back: " + ErrnoText(error));
    }
    if (const std::string mismatch = LineSettingMismatch(wanted, applied, KindOfLine(fd)); !mismatch.empty()) {
        return fail(EINVAL, mismatch);
    }

    // RTS held off; DTR stays as the driver has it. Ports without modem lines
    // (a pseudo-terminal) refuse this, which does not matter.
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &rts);
    // Purge what came in, and output only when some is queued: our own
    // sessions leave none, and on a pseudo-terminal an output flush drops
    // bytes of the last session still on their way to the other end.
    ::tcflush(fd, TCIFLUSH);
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) ::tcflush(fd, TCOFLUSH);

    setting_ = setting;
    unsentOutput_ = false;
    drainWakeups();  // a wake() meant for an earlier session must not end this one's first wait
    if (abortFd_ >= 0) {
        std::uint64_t aborts = 0;
        [[maybe_unused]] const ssize_t n = ::read(abortFd_, &aborts, sizeof aborts);
    }
    fd_.store(fd);
    return PortResult::success();
}

std::size_t LinuxSerialPort::write(const std::uint8_t* bytes, std::size_t count) {
    const int fd = fd_.load();
    if (fd < 0) return 0;
    const Nanoseconds start = MonotonicNow();
    const WriteTiming timing = TimingForWrite(count, setting_);
    const Nanoseconds giveUp = start + timing.giveUp.count();
    const Nanoseconds onTheWire = start + timing.onTheWire.count();

    if (writeAborted()) return 0;
    unsentOutput_ = true;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return 0;
        pollfd p[2] = {{fd, POLLOUT, 0}, {abortFd_, POLLIN, 0}};
        const int ready = ::poll(p, 2, PollTimeoutMs(giveUp));
        if (ready == 0) return 0;
        if (ready < 0 && errno != EINTR) return 0;
        if (p[0].revents & (POLLERR | POLLNVAL)) return 0;
        if (p[1].revents & POLLIN) return 0;
    }

    // Wait for the driver's queue to empty, sleeping about as long as the bytes
    // still in it take to send, so tcdrain below never blocks past the timeout.
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) break;
        const Nanoseconds now = MonotonicNow();
        if (now >= giveUp) return 0;
        const Nanoseconds nap =
            std::max<Nanoseconds>(TimingForWrite(static_cast<std::size_t>(pending), setting_).onTheWire.count(), kNanosPerMilli);
        if (!pauseUntil(std::min(now + nap, giveUp))) return 0;
    }
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) return 0;
    }
    // A USB adapter reports its queue empty while its own FIFO still holds the
    // bytes; reopening at another baud now would garble them. The transmit time
    // is the earliest they can all be out.
    if (!pauseUntil(onTheWire)) return 0;
    unsentOutput_ = false;
    return count;
}

void LinuxSerialPort::abortWrite() {
    if (abortFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(abortFd_, &one, sizeof one);
}

bool LinuxSerialPort::writeAborted() const {
    pollfd p{abortFd_, POLLIN, 0};
    return abortFd_ >= 0 && ::poll(&p, 1, 0) > 0;
}

bool LinuxSerialPort::pauseUntil(Nanoseconds deadline) const {
    // Without the abort descriptor ppoll ignores the entry and simply sleeps.
    pollfd p{abortFd_, POLLIN, 0};
    for (;;) {
        const Nanoseconds left = deadline - MonotonicNow();
        if (left <= 0) return true;
        const timespec timeout{static_cast<time_t>(left / kNanosPerSecond), static_cast<long>(left % kNanosPerSecond)};
        if (::ppoll(&p, 1, &timeout, nullptr) > 0 && (p.revents & POLLIN)) return false;
    }
}

void LinuxSerialPort::close() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0) {
        // What an aborted or timed-out write left behind is dropped, so that
        // nothing more goes out; a finished write's bytes are never touched.
        if (unsentOutput_) ::tcflush(fd, TCOFLUSH);
        unsentOutput_ = false;
        ::close(fd);
    }
    if (claimForSession_) release();
}

bool LinuxSerialPort::isOpen() const { return fd_.load() >= 0; }

std::size_t LinuxSerialPort::bytesWaiting() {
    const int fd = fd_.load();
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return static_cast<std::size_t>(waiting);
}

InputWait LinuxSerialPort::waitForInput() {
    const int fd = fd_.load();
    if (fd < 0 || wakeFd_ < 0) return InputWait::Failed;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return InputWait::Failed;
        }
        // A wake-up wins over data: closing must not wait behind unread answers.
        if (fds[1].revents & POLLIN) {
            drainWakeups();
            return InputWait::Woken;
        }
        // A port that hung up (adapter unplugged) also reports POLLIN, with
        // nothing to read; calling that data would spin the watcher.
        if (fds[0].revents & (POLLERR | POLLHUP)) return InputWait::HungUp;
        if (fds[0].revents & POLLNVAL) return InputWait::Failed;
        if (fds[0].revents & POLLIN) return InputWait::DataArrived;
    }
}

bool LinuxSerialPort::hungUp() {
    const int fd = fd_.load();
    if (fd < 0) return false;
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void LinuxSerialPort::wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void LinuxSerialPort::drainWakeups() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

}  // namespace tavrin
