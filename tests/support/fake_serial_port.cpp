// SPDX-License-Identifier: MIT
#include "support/fake_serial_port.h"

#include <cerrno>

namespace tavrin::testing {

// Plays a serial port in memory for the engine and the threads around it. One mutex guards the
// state, and one condition variable serves every blocking call, so each change is announced with
// notify_all and each waiter checks its own condition. open() and write() count their calls and
// compare the count with the number a test armed, which returns to 0 once it fires. Hooks are
// copied under the lock and run after it is dropped, so a hook may call the port again.
PortResult FakeSerialPort::claim(const std::string& portName) {
    std::lock_guard lock(mutex_);
    if (!claimFailure_.empty()) {
        std::string reason = portName + ": " + claimFailure_;
        claimFailure_.clear();
        return PortResult::failure(PortCause::Busy, SystemCode::fromErrno(EBUSY), reason);
    }
    claimed_ = true;
    hungUp_ = false;  // a new claim finds the device plugged in again
    ++claims_;
    return PortResult::success();
}

void FakeSerialPort::release() {
    // close() takes the same non-recursive mutex, so it has to finish before the lock below.
    close();
    std::lock_guard lock(mutex_);
    claimed_ = false;
}

void FakeSerialPort::failClaim(std::string reason) {
    std::lock_guard lock(mutex_);
    claimFailure_ = std::move(reason);
}

void FakeSerialPort::hangUp() {
    {
        std::lock_guard lock(mutex_);
        hungUp_ = true;
    }
    // Wakes waitForInput(). A stalled write stays blocked, since it waits for aborted_ alone.
    inputChanged_.notify_all();
}

bool FakeSerialPort::hungUp() {
    bool gone = false;
    {
        std::lock_guard lock(mutex_);
        // Counted and announced even when nothing changed, because awaitHangUpLooks() waits for
        // this number.
        ++hangUpLooks_;
        gone = hungUp_;
    }
    inputChanged_.notify_all();
    return gone;
}

bool FakeSerialPort::awaitHangUpLooks(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return inputChanged_.wait_for(lock, timeout, [&] { return hangUpLooks_ >= count; });
}

bool FakeSerialPort::claimed() const {
    std::lock_guard lock(mutex_);
    return claimed_;
}

int FakeSerialPort::claims() const {
    std::lock_guard lock(mutex_);
    return claims_;
}

PortResult FakeSerialPort::open(const std::string& portName, const LineSetting& setting) {
    std::function<void(int)> hook;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        ++openCalls_;
        // 0 means unarmed. A failing open is counted but leaves the port's state as it was, takes
        // no virtual time and runs no hook.
        if (failOpenAt_ != 0 && openCalls_ == failOpenAt_) {
            failOpenAt_ = 0;
            return PortResult::failure(PortCause::NotFound, SystemCode::fromErrno(ENOENT),
                                       portName + ": No such file or directory");
        }
        open_ = true;
        setting_ = setting;
        portName_ = portName;
        openSettings_.push_back(setting);
        pendingInput_ = 0;  // opening purges both queues
        woken_ = false;
        // Counts successful opens only: if the first call fails, the second passes 1 to the hook.
        number = int(openSettings_.size());
        hook = openHook_;
    }
    if (clock_) clock_->advance(openDuration_);
    if (hook) hook(number);
    return PortResult::success();
}

std::size_t FakeSerialPort::write(const std::uint8_t* bytes, std::size_t count) {
    WireWrite record;
    std::function<void(const WireWrite&)> hook;
    std::size_t written = count;
    {
        std::unique_lock lock(mutex_);
        // Returns before counting, so such a write does not use up an armed failure or stall.
        if (!open_ || hungUp_) return 0;
        ++writeCalls_;
        if (failWriteAt_ != 0 && writeCalls_ == failWriteAt_) {
            failWriteAt_ = 0;
            writeFailure_ = PortResult::failure(PortCause::IoError, SystemCode::fromErrno(EIO),
                                                portName_ + ": Input/output error");
            // The failed write is not recorded, moves no time and runs no hook, even when it
            // reports some bytes written.
            return failWriteCount_;
        }
        writeFailure_ = PortResult::success();
        // Taken before the clock advances below, so it marks the start of the write.
        record.time = clock_ ? clock_->now() : Clock::TimePoint{};
        record.setting = setting_;
        record.bytes.assign(bytes, bytes + count);
        writes_.push_back(record);
        hook = writeHook_;
        if (stallWriteAt_ != 0 && writeCalls_ == stallWriteAt_) {
            stallWriteAt_ = 0;
            stalled_ = true;
            inputChanged_.notify_all();
            // Waiting gives up the mutex, which lets abortWrite() in. The write is already
            // recorded, but returns without advancing the clock or running the hook.
            inputChanged_.wait(lock, [this] { return aborted_; });
            stalled_ = false;
            return 0;
        }
    }
    if (clock_) {
        // For 96 bytes at 10 bits each and 9600 baud, 960 bits take 100 ms. Multiplying before
        // dividing keeps the nanoseconds.
        const auto bits = std::uint64_t(count) * std::uint64_t(record.setting.bitsPerCharacter());
        clock_->advance(std::chrono::nanoseconds(bits * 1'000'000'000ULL / record.setting.baud));
    }
    if (hook) hook(record);
    return written;
}

void FakeSerialPort::close() {
    std::lock_guard lock(mutex_);
    // Closing a port that is not open leaves the count alone.
    if (open_) ++closes_;
    open_ = false;
}

bool FakeSerialPort::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t FakeSerialPort::bytesWaiting() {
    std::lock_guard lock(mutex_);
    return pendingInput_;
}

InputWait FakeSerialPort::waitForInput() {
    std::unique_lock lock(mutex_);
    // Looked at on entry only, so a thread already waiting is not affected.
    if (failNextWait_) {
        failNextWait_ = false;
        return InputWait::Failed;
    }
    // Announced under the lock, so awaitInputWaiter() cannot return before this thread has given
    // up the mutex in its wait.
    ++inputWaiters_;
    inputChanged_.notify_all();
    inputChanged_.wait(lock, [this] { return woken_ || hungUp_ || pendingInput_ > 0; });
    --inputWaiters_;
    // A hang-up wins over a wake, and a wake over data. hungUp_ is not cleared here, so later
    // waits report it at once until a new claim.
    if (hungUp_) return InputWait::HungUp;
    if (woken_) {
        woken_ = false;
        return InputWait::Woken;
    }
    // The input stays pending, so the next wait returns at once too, until open() empties the
    // queue.
    return InputWait::DataArrived;
}

void FakeSerialPort::wake() {
    {
        std::lock_guard lock(mutex_);
        // The flag is kept when nobody waits yet, so the next wait returns at once; several wakes
        // before it count as one.
        woken_ = true;
    }
    inputChanged_.notify_all();
}

void FakeSerialPort::failOpen(int nth) {
    std::lock_guard lock(mutex_);
    // Counts from the calls made so far, failed ones included: after 3 calls, 2 arms the 5th.
    // Arming again replaces the earlier number.
    failOpenAt_ = openCalls_ + nth;
}

void FakeSerialPort::failWrite(int nth, std::size_t written) {
    std::lock_guard lock(mutex_);
    failWriteAt_ = writeCalls_ + nth;
    failWriteCount_ = written;
}

void FakeSerialPort::setOpenDuration(Clock::Duration duration) {
    std::lock_guard lock(mutex_);
    openDuration_ = duration;
}

void FakeSerialPort::onOpen(std::function<void(int)> hook) {
    std::lock_guard lock(mutex_);
    openHook_ = std::move(hook);
}

void FakeSerialPort::onWrite(std::function<void(const WireWrite&)> hook) {
    std::lock_guard lock(mutex_);
    writeHook_ = std::move(hook);
}

void FakeSerialPort::injectInput(std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        pendingInput_ += count;
    }
    inputChanged_.notify_all();
}

void FakeSerialPort::failInputWait() {
    std::lock_guard lock(mutex_);
    failNextWait_ = true;
}

bool FakeSerialPort::awaitInputWaiter(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return inputChanged_.wait_for(lock, timeout, [this] { return inputWaiters_ > 0; });
}

std::vector<WireWrite> FakeSerialPort::writes() const {
    std::lock_guard lock(mutex_);
    // A copy made under the lock, so a test can go through it while another thread still writes.
    return writes_;
}

std::vector<LineSetting> FakeSerialPort::openSettings() const {
    std::lock_guard lock(mutex_);
    return openSettings_;
}

std::string FakeSerialPort::lastPortName() const {
    std::lock_guard lock(mutex_);
    return portName_;
}

int FakeSerialPort::opens() const {
    std::lock_guard lock(mutex_);
    return int(openSettings_.size());
}

int FakeSerialPort::closes() const {
    std::lock_guard lock(mutex_);
    return closes_;
}

}  // namespace tavrin::testing

namespace tavrin::testing {

PortResult FakeSerialPort::writeFailure() const {
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

int FakeSerialPort::aborts() const {
    std::lock_guard lock(mutex_);
    return aborts_;
}

void FakeSerialPort::abortWrite() {
    std::lock_guard lock(mutex_);
    // Stays set until stallWrite() arms again, so an abort that comes before the stalled write
    // lets it return at once.
    aborted_ = true;
    ++aborts_;
    inputChanged_.notify_all();
}

void FakeSerialPort::stallWrite(int nth) {
    std::lock_guard lock(mutex_);
    stallWriteAt_ = writeCalls_ + nth;
    // Without this an earlier abort would end the new stall immediately.
    aborted_ = false;
}

bool FakeSerialPort::awaitStalledWrite(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return inputChanged_.wait_for(lock, timeout, [this] { return stalled_; });
}

}  // namespace tavrin::testing
