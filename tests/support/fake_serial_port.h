// SPDX-License-Identifier: MIT
#pragma once
// A serial port for unit tests of the engine's logic. It records every write
// with the virtual time it began and the line setting it went out under,
// advances the virtual clock by the write's time on the wire, can be told to
// fail an open or a write, and can play a device that answers.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "serial/serial_port.h"

namespace tavrin::testing {

struct WireWrite {
    Clock::TimePoint time;  // virtual time the write began
    LineSetting setting;
    std::vector<std::uint8_t> bytes;
};

class FakeSerialPort final : public SerialPort {
public:
    explicit FakeSerialPort(VirtualClock* clock = nullptr) : clock_(clock) {}

    PortResult claim(const std::string& portName) override;
    void release() override;
    PortResult open(const std::string& portName, const LineSetting& setting) override;
    std::size_t write(const std::uint8_t* bytes, std::size_t count) override;
    void close() override;
    bool isOpen() const override;
    std::size_t bytesWaiting() override;
    InputWait waitForInput() override;
    void wake() override;
    void abortWrite() override;
    int aborts() const;  // abortWrite() calls so far
    // After a write failWrite() made fail: "<port>: Input/output error".
    PortResult writeFailure() const override;
    bool hungUp() override;

    // The next claim fails with `reason`.
    void failClaim(std::string reason);
    // The device goes away: a pending or later wait for input reports it
    // hung up, and writes fail.
    void hangUp();
    bool claimed() const;
    int claims() const;  // successful claims

    // The nth open (or write) from now fails; 1 is the next one. A failing
    // write reports `written` bytes (0, or fewer than asked).
    void failOpen(int nth);
    void failWrite(int nth, std::size_t written = 0);
    // The nth write from now never drains: it is recorded, then blocks until
    // abortWrite() (and returns 0), as on a port that stopped sending.
    void stallWrite(int nth);
    // Blocks until a write is stalled; false after the timeout.
    bool awaitStalledWrite(std::chrono::milliseconds timeout);
    // Each open takes this much virtual time.
    void setOpenDuration(Clock::Duration duration);
    // Runs inside open() or write(), on the caller's thread, before it returns
    // (open: after the port counts as open; write: after it was recorded).
    void onOpen(std::function<void(int openNumber)> hook);
    void onWrite(std::function<void(const WireWrite&)> hook);

    // The device answers: `count` bytes land in the input queue (never read).
    void injectInput(std::size_t count);
    // The next wait for input fails.
    void failInputWait();
    // Blocks until a thread waits for input (the receive watcher is idle).
    bool awaitInputWaiter(std::chrono::milliseconds timeout);
    // Blocks until hungUp() has been asked `count` times in all (a watcher
    // that answers keep from waiting on the line looks instead).
    bool awaitHangUpLooks(int count, std::chrono::milliseconds timeout);

    std::vector<WireWrite> writes() const;
    std::vector<LineSetting> openSettings() const;  // one per successful open
    std::string lastPortName() const;
    int opens() const;   // successful opens
    int closes() const;

private:
    VirtualClock* clock_;
    mutable std::mutex mutex_;
    std::condition_variable inputChanged_;
    bool open_ = false;
    bool claimed_ = false;
    int claims_ = 0;
    std::string claimFailure_;
    bool hungUp_ = false;
    LineSetting setting_{};
    std::string portName_;
    std::vector<WireWrite> writes_;
    std::vector<LineSetting> openSettings_;
    int openCalls_ = 0;
    int writeCalls_ = 0;
    int failOpenAt_ = 0;
    int failWriteAt_ = 0;
    std::size_t failWriteCount_ = 0;
    int closes_ = 0;
    Clock::Duration openDuration_{};
    std::size_t pendingInput_ = 0;
    bool woken_ = false;
    bool failNextWait_ = false;
    int stallWriteAt_ = 0;
    bool stalled_ = false;
    bool aborted_ = false;
    int aborts_ = 0;
    PortResult writeFailure_;
    int inputWaiters_ = 0;
    int hangUpLooks_ = 0;
    std::function<void(int)> openHook_;
    std::function<void(const WireWrite&)> writeHook_;
};

}  // namespace tavrin::testing
