// SPDX-License-Identifier: MIT
#pragma once
// The serial port on Windows: a COM port opened for overlapped I/O without
// sharing, writes that return only once the bytes can have left the wire.
//
// Windows lets one handle at a time have a COM port open, so the claim is the
// handle itself: it stays open for the whole download, and each session only
// sets the line anew, purges and watches. Closing and opening it between
// sessions would let another program take the port in the gap (and drop DTR).

#include <windows.h>

#include <atomic>
#include <string>

#include "serial/high_resolution_timer_windows.h"
#include "serial/serial_port.h"

namespace tavrin {

class WindowsSerialPort final : public SerialPort {
public:
    WindowsSerialPort();
    ~WindowsSerialPort() override;
    WindowsSerialPort(const WindowsSerialPort&) = delete;
    WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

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

private:
    enum class Finish { Done, Failed, Interrupted };
    // Waits for an overlapped operation on the port: Done, Failed (the driver
    // ended it with an error), or Interrupted when `abort` came first or
    // `timeoutMs` passed (it is then cancelled).
    Finish finishOverlapped(OVERLAPPED& operation, DWORD& transferred, HANDLE abort, DWORD timeoutMs);
    std::size_t failWrite(PortCause cause, SystemCode code, const std::string& why);
    // Bytes still in the driver's output queue, or -1 when the port cannot say.
    long outputQueued() const;
    // Watches for input by looking every few ms: for drivers whose port-event
    // wait ends at once instead of waiting.
    InputWait pollForInput();

    std::string claimedName_;
    HANDLE claim_ = INVALID_HANDLE_VALUE;
    bool claimForSession_ = false;  // made by open(), dropped by close()
    // The open session's handle (the claim's), read by the watcher thread.
    std::atomic<HANDLE> port_{INVALID_HANDLE_VALUE};
    LineSetting setting_{};
    bool unsentOutput_ = false;  // the last write did not finish: its rest is dropped at close
    PortResult writeFailure_;

    HANDLE wakeEvent_;   // auto-reset; ends one waitForInput()
    HANDLE abortEvent_;  // manual-reset; set by abortWrite() until the next open
    HANDLE writeEvent_;  // manual-reset, for the one write in flight
    HANDLE watchEvent_;  // manual-reset, for the watcher's port-event wait
    HighResolutionTimer timer_;
};

}  // namespace tavrin
