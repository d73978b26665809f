// SPDX-License-Identifier: MIT
#pragma once
// The serial port on a POSIX system: exclusive use (advisory lock, exclusive
// flag, lock file), writes that return only once the bytes are on the wire,
// a watcher's wait that another thread can end. What differs between systems
// (how a line is set to any baud, which ttys must be refused) is left to the
// system's port below it.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "serial/event_descriptor.h"
#include "serial/serial_port.h"
#include "serial/uucp_lock.h"

namespace tavrin {

class PosixSerialPort : public SerialPort {
public:
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    PortResult claim(const std::string& portName) override;
    void release() override;
    PortResult open(const std::string& portName, const LineSetting& setting) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t count) override;
    PortResult writeFailure() const override { return writeFailure_; }
    void close() override;
    bool isOpen() const override;
    std::size_t bytesWaiting() override;
    InputWait waitForInput() override;
    void wake() override;
    bool hungUp() override;
    void abortWrite() override;

protected:
    explicit PosixSerialPort(const std::filesystem::path& lockDirectory);

    // Refuses a device before anything opens it: opening a tty may already
    // raise its modem lines. `path` is the device path.
    virtual PortResult refuseUnopened(const std::string& path) const;
    // Refuses a tty that opened but is no line to send to.
    virtual PortResult refuseOpened(int fd, const std::string& path) const;
    // Sets the line of the tty `fd` to `setting` and makes sure it took it.
    // The failure's reason comes without the path.
    virtual PortResult applyLineSetting(int fd, const LineSetting& setting) = 0;

private:
    // The claimed device is still there and `path` still leads to it.
    PortResult checkClaimedDevice(const std::string& path) const;
    // Sleeps until `deadline` on the monotonic clock; false when abortWrite()
    // came first. Never returns true early.
    bool pauseUntil(std::int64_t deadline) const;
    std::size_t failWrite(PortCause cause, SystemCode code, const std::string& why);

    // Read by the watcher thread while the owner thread opens and closes.
    std::atomic<int> fd_{-1};
    std::string path_;         // the open session's device
    EventDescriptor wakeup_;   // lives as long as the object, across sessions
    EventDescriptor aborted_;  // raised by abortWrite() until the next open
    LineSetting setting_{};
    // The last write of this session did not finish: its rest is dropped at close.
    bool unsentOutput_ = false;
    PortResult writeFailure_;

    // The claim: a descriptor of the device held across sessions, with the
    // advisory lock, the exclusive flag and the lock file.
    int claimFd_ = -1;
    dev_t claimedDevice_ = 0;
    bool claimForSession_ = false;  // made by open(), dropped by close()
    std::filesystem::path lockDirectory_;
    UucpLock lockFile_;
};

}  // namespace tavrin
