// SPDX-License-Identifier: MIT
#pragma once
// The serial port on Linux: any baud rate through termios2, exclusive use,
// writes that return only once the bytes are on the wire.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "serial/serial_port.h"
#include "serial/uucp_lock.h"

namespace tavrin {

struct LinuxPortOptions {
    // The kernel console is refused unless asked for.
    bool allowSystemConsole = false;
    // Where the console list and the lock files are; tests point them elsewhere.
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    std::filesystem::path lockDirectory = kLockDirectory;
};

class LinuxSerialPort final : public SerialPort {
public:
    explicit LinuxSerialPort(LinuxPortOptions options = {});
    ~LinuxSerialPort() override;
    LinuxSerialPort(const LinuxSerialPort&) = delete;
    LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

    PortResult claim(const std::string& portName) override;
    void release() override;
    PortResult open(const std::string& portName, const LineSetting& setting) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t count) override;
    void close() override;
    bool isOpen() const override;
    std::size_t bytesWaiting() override;
    InputWait waitForInput() override;
    void wake() override;
    bool hungUp() override;
    void abortWrite() override;

private:
    // The claimed device is still there and `path` still leads to it.
    PortResult checkClaimedDevice(const std::string& path) const;
    void drainWakeups();
    bool writeAborted() const;
    // Sleeps until `deadline` on the monotonic clock; false when abortWrite()
    // came first. Never returns true early.
    bool pauseUntil(std::int64_t deadline) const;

    LinuxPortOptions options_;
    // Read by the watcher thread while the owner thread opens and closes.
    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;  // eventfd; lives as long as the object, across sessions
    int abortFd_ = -1; // eventfd, readable from abortWrite() until the next open
    LineSetting setting_{};
    // The last write of this session did not finish: its rest is dropped at close.
    bool unsentOutput_ = false;

    // The claim: a descriptor of the device held across sessions, with the
    // advisory lock, the exclusive flag and the lock file.
    int claimFd_ = -1;
    dev_t claimedDevice_ = 0;
    bool claimForSession_ = false;  // made by open(), dropped by close()
    UucpLock lockFile_;
};

}  // namespace tavrin
