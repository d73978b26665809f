// SPDX-License-Identifier: MIT
#include "serial/posix_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "serial/open_error_text.h"
#include "serial/port_cause_posix.h"
#include "serial/port_list.h"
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

PosixSerialPort::PosixSerialPort(const std::filesystem::path& lockDirectory)
    : lockDirectory_(lockDirectory), lockFile_(lockDirectory) {}

PosixSerialPort::~PosixSerialPort() { release(); }

PortResult PosixSerialPort::refuseUnopened(const std::string&) const { return PortResult::success(); }

PortResult PosixSerialPort::refuseOpened(int, const std::string&) const { return PortResult::success(); }

PortResult PosixSerialPort::claim(const std::string& portName) {
    release();
    const std::string path = DevicePathForPortName(portName);
    if (PortResult refused = refuseUnopened(path); !refused) return refused;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return ErrnoFailure(error, path + ": " + OpenErrorText(path, error, lockDirectory_));
    }
    auto fail = [&](const PortResult& failure) {
        ::close(fd);  // also drops the advisory lock
        return failure;
    };
    if (!::isatty(fd)) {
        return fail(
            PortResult::failure(PortCause::NotASerialLine, SystemCode::fromErrno(errno), path + ": not a serial port"));
    }
    if (PortResult refused = refuseOpened(fd, path); !refused) return fail(refused);
    // The advisory lock first: a second opener must fail here, before it could
    // touch the first one's exclusive flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);  // before looking for the holder, which must not find this descriptor
        // Someone else's lock: "busy", and who holds it.
        const int shown = error == EWOULDBLOCK ? EBUSY : error;
        return PortResult::failure(PortCauseOfErrno(error), SystemCode::fromErrno(error),
                                   path + ": " + OpenErrorText(path, shown, lockDirectory_));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        return fail(ErrnoFailure(error, path + ": " + ErrnoText(error)));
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

void PosixSerialPort::release() {
    claimForSession_ = false;  // close() below must not come back here
    close();
    if (claimFd_ < 0) return;
    ::ioctl(claimFd_, TIOCNXCL);
    ::flock(claimFd_, LOCK_UN);
    ::close(claimFd_);
    claimFd_ = -1;
    lockFile_.release();
}

PortResult PosixSerialPort::checkClaimedDevice(const std::string& path) const {
    pollfd p{claimFd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return PortResult::failure(PortCause::NotFound, SystemCode::none(),
                                   path + ": the port has hung up (adapter unplugged?)");
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        return ErrnoFailure(error, path + ": " + ErrnoText(error));
    }
    if (st.st_rdev != claimedDevice_) {
        return PortResult::failure(PortCause::Other, SystemCode::none(),
                                   path + ": now leads to another device than the one this download began on");
    }
    return PortResult::success();
}

PortResult PosixSerialPort::open(const std::string& portName, const LineSetting& setting) {
    close();
    const std::string path = DevicePathForPortName(portName);
    if (!wakeup_.valid()) {
        return PortResult::failure(PortCause::Other, SystemCode::none(),
                                   path + ": cannot create the wake-up descriptor");
    }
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
    auto fail = [&](PortResult failure) {
        if (fd >= 0) ::close(fd);
        if (claimForSession_) release();
        failure.reason = path + ": " + failure.reason;
        return failure;
    };
    if (fd < 0) return fail(ErrnoFailure(openError, OpenErrorText(path, openError, lockDirectory_)));
    // The name may have been re-pointed between the check and the open.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_rdev != claimedDevice_) {
        return fail(PortResult::failure(PortCause::Other, SystemCode::none(),
                                        "now leads to another device than the one this download began on"));
    }
    if (PortResult applied = applyLineSetting(fd, setting); !applied) return fail(applied);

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
    path_ = path;
    unsentOutput_ = false;
    writeFailure_ = PortResult::success();
    wakeup_.clear();  // a wake() meant for an earlier session must not end this one's first wait
    aborted_.clear();
    fd_.store(fd);
    return PortResult::success();
}

std::size_t PosixSerialPort::failWrite(PortCause cause, SystemCode code, const std::string& why) {
    writeFailure_ = PortResult::failure(cause, code, (path_.empty() ? std::string() : path_ + ": ") + why);
    return 0;
}

std::size_t PosixSerialPort::write(const std::uint8_t* bytes, std::size_t count) {
    const int fd = fd_.load();
    if (fd < 0) return failWrite(PortCause::Other, SystemCode::none(), "the port is not open");
    writeFailure_ = PortResult::success();
    const Nanoseconds start = MonotonicNow();
    const WriteTiming timing = TimingForWrite(count, setting_);
    const Nanoseconds giveUp = start + timing.giveUp.count();
    const Nanoseconds onTheWire = start + timing.onTheWire.count();
    const std::string cancelled = "the write was cancelled";
    auto timedOut = [&] {
        return failWrite(PortCause::IoError, SystemCode::none(),
                         "the port did not send " + std::to_string(count) + " bytes within " +
                             std::to_string(timing.giveUp.count() / kNanosPerMilli) + " ms");
    };
    auto systemError = [&](int error) {
        return failWrite(PortCauseOfErrno(error), SystemCode::fromErrno(error), ErrnoText(error));
    };

    if (aborted_.raised()) return failWrite(PortCause::Other, SystemCode::none(), cancelled);
    unsentOutput_ = true;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return systemError(errno);
        pollfd p[2] = {{fd, POLLOUT, 0}, {aborted_.fd(), POLLIN, 0}};
        const int ready = ::poll(p, 2, PollTimeoutMs(giveUp));
        if (ready == 0) return timedOut();
        if (ready < 0 && errno != EINTR) return systemError(errno);
        if (p[0].revents & (POLLERR | POLLNVAL)) {
            return failWrite(PortCause::IoError, SystemCode::none(), "the port reported an error while sending");
        }
        if (p[1].revents & POLLIN) return failWrite(PortCause::Other, SystemCode::none(), cancelled);
    }

    // Wait for the driver's queue to empty, sleeping about as long as the bytes
    // still in it take to send, so tcdrain below never blocks past the timeout.
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) break;
        const Nanoseconds now = MonotonicNow();
        if (now >= giveUp) return timedOut();
        const Nanoseconds nap = std::max<Nanoseconds>(
            TimingForWrite(static_cast<std::size_t>(pending), setting_).onTheWire.count(), kNanosPerMilli);
        if (!pauseUntil(std::min(now + nap, giveUp))) return failWrite(PortCause::Other, SystemCode::none(), cancelled);
    }
    while (::tcdrain(fd) != 0) {
        if (errno != EINTR) return systemError(errno);
    }
    // A USB adapter reports its queue empty while its own FIFO still holds the
    // bytes; reopening at another baud now would garble them. The transmit time
    // is the earliest they can all be out.
    if (!pauseUntil(onTheWire)) return failWrite(PortCause::Other, SystemCode::none(), cancelled);
    unsentOutput_ = false;
    return count;
}

void PosixSerialPort::abortWrite() { aborted_.raise(); }

bool PosixSerialPort::pauseUntil(Nanoseconds deadline) const {
    // Without the abort descriptor ppoll ignores the entry and simply sleeps.
    pollfd p{aborted_.fd(), POLLIN, 0};
    for (;;) {
        const Nanoseconds left = deadline - MonotonicNow();
        if (left <= 0) return true;
        const timespec timeout{static_cast<time_t>(left / kNanosPerSecond), static_cast<long>(left % kNanosPerSecond)};
        if (::ppoll(&p, 1, &timeout, nullptr) > 0 && (p.revents & POLLIN)) return false;
    }
}

void PosixSerialPort::close() {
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

bool PosixSerialPort::isOpen() const { return fd_.load() >= 0; }

std::size_t PosixSerialPort::bytesWaiting() {
    const int fd = fd_.load();
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
    return static_cast<std::size_t>(waiting);
}

InputWait PosixSerialPort::waitForInput() {
    const int fd = fd_.load();
    if (fd < 0 || !wakeup_.valid()) return InputWait::Failed;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeup_.fd(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return InputWait::Failed;
        }
        // A wake-up wins over data: closing must not wait behind unread answers.
        if (fds[1].revents & POLLIN) {
            wakeup_.clear();
            return InputWait::Woken;
        }
        // A port that hung up (adapter unplugged) also reports POLLIN, with
        // nothing to read; calling that data would spin the watcher.
        if (fds[0].revents & (POLLERR | POLLHUP)) return InputWait::HungUp;
        if (fds[0].revents & POLLNVAL) return InputWait::Failed;
        if (fds[0].revents & POLLIN) return InputWait::DataArrived;
    }
}

bool PosixSerialPort::hungUp() {
    const int fd = fd_.load();
    if (fd < 0) return false;
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void PosixSerialPort::wake() { wakeup_.raise(); }

}  // namespace tavrin
