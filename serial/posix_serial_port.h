#pragma once
// The serial port on Linux: any baud rate through termios2, exclusive use,
// writes that return only once the bytes are on the wire.

#include <atomic>
#include <cstdint>

#include "serial/serial_port.h"

namespace tavrin {

class PosixSerialPort final : public SerialPort {
public:
    PosixSerialPort();
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    PortResult open(const std::string& portName, const LineSetting& setting) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t count) override;
    void close() override;
    bool isOpen() const override;
    std::size_t bytesWaiting() override;
    InputWait waitForInput() override;
    void wake() override;
    void abortWrite() override;

private:
    void drainWakeups();
    bool writeAborted() const;
    // Sleeps until `deadline` on the monotonic clock; false when abortWrite()
    // came first. Never returns true early.
    bool pauseUntil(std::int64_t deadline) const;

    // Read by the watcher thread while the owner thread opens and closes.
    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;  // eventfd; lives as long as the object, across sessions
    int abortFd_ = -1; // eventfd, readable from abortWrite() until the next open
    LineSetting setting_{};
};

}  // namespace tavrin
