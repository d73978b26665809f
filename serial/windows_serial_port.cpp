// SPDX-License-Identifier: MIT
#include "serial/windows_serial_port.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "serial/comm_state_windows.h"
#include "serial/port_cause_windows.h"
#include "serial/port_list.h"
#include "serial/write_timing.h"

namespace tavrin {
namespace {

using Clock = std::chrono::steady_clock;

// The driver's queues, and its write timeout: 50 ms per byte plus 2000 ms
// (write() also gives up then by itself). Reads would return at once, but
// nothing here reads.
constexpr DWORD kQueueSize = 1024;
constexpr COMMTIMEOUTS kTimeouts{MAXDWORD, 0, 0, 50, 2000};

// How often input is looked for where the port-event wait does not wait:
// from 1 ms, doubling up to 50 ms while nothing comes.
constexpr DWORD kFirstPollMs = 1;
constexpr DWORD kLongestPollMs = 50;

std::string SystemText(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

std::string OpenFailureText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "no such port";
        // Windows lets one program at a time have a COM port open.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return "busy: another program has the port open";
        default: return SystemText(error);
    }
}

// A COM name that opens, but whose line state cannot be read, has no port
// behind it when no present device has the name, or when its driver answers
// no serial request at all (wine's device for a mapping that leads nowhere)
// or fails them as a device that is not there. Anything else that opens
// without a line state (NUL, a file) is no serial port.
bool NothingBehindComName(const std::string& portName, DWORD lineStateError) {
    if (ComPortNumber(portName) == 0) return false;
    switch (lineStateError) {
        case ERROR_INVALID_FUNCTION:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_NOT_READY: return true;
        default: return ComPortWithoutDevice(portName);
    }
}

DWORD Milliseconds(Clock::duration d) {
    return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
}

// A port whose device has gone (a USB adapter pulled) fails every request.
bool PortGone(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status{};
    return !::ClearCommError(port, &errors, &status);
}

HANDLE NewEvent(bool manualReset) { return ::CreateEventW(nullptr, manualReset, FALSE, nullptr); }

}  // namespace

WindowsSerialPort::WindowsSerialPort()
    : wakeEvent_(NewEvent(false)), abortEvent_(NewEvent(true)), writeEvent_(NewEvent(true)), watchEvent_(NewEvent(true)) {}

WindowsSerialPort::~WindowsSerialPort() {
    release();
    for (HANDLE event : {wakeEvent_, abortEvent_, writeEvent_, watchEvent_}) {
        if (event) ::CloseHandle(event);
    }
}

PortResult WindowsSerialPort::claim(const std::string& portName) {
    release();
    if (!wakeEvent_ || !abortEvent_ || !writeEvent_ || !watchEvent_) {
        return PortResult::failure(PortCause::Other, SystemCode::none(),
                                   portName + ": cannot create the port's events");
    }
    // Read and write, no sharing, an existing device, overlapped I/O.
    const std::string path = DevicePathForPortName(portName);
    const HANDLE port = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return WindowsErrorFailure(error, portName + ": " + OpenFailureText(error));
    }
    // Anything that opens (a file, the console) but has no line state is no port.
    DCB state{};
    state.DCBlength = sizeof state;
    if (!::GetCommState(port, &state)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(port);
        if (NothingBehindComName(portName, error)) {
            return PortResult::failure(PortCause::NotFound, SystemCode::fromWindowsError(error),
                                       portName + ": no such port");
        }
        return PortResult::failure(PortCause::NotASerialLine, SystemCode::fromWindowsError(error),
                                   portName + ": not a serial port");
    }
    claim_ = port;
    claimedName_ = portName;
    claimForSession_ = false;
    return PortResult::success();
}

void WindowsSerialPort::release() {
    claimForSession_ = false;  // close() below must not come back here
    close();
    if (claim_ != INVALID_HANDLE_VALUE) ::CloseHandle(claim_);
    claim_ = INVALID_HANDLE_VALUE;
    claimedName_.clear();
}

PortResult WindowsSerialPort::open(const std::string& portName, const LineSetting& setting) {
    close();
    if (claim_ == INVALID_HANDLE_VALUE) {
        if (PortResult claimed = claim(portName); !claimed) return claimed;
        claimForSession_ = true;
    } else if (portName != claimedName_) {
        return PortResult::failure(PortCause::Other, SystemCode::none(),
                                   portName + ": not the port this download began on (" + claimedName_ + ")");
    } else if (PortGone(claim_)) {
        return PortResult::failure(PortCause::NotFound, SystemCode::none(),
                                   portName + ": the port has gone (adapter unplugged?)");
    }
    const HANDLE port = claim_;
    auto fail = [&](PortResult failure) {
        if (claimForSession_) release();
        failure.reason = portName + ": " + failure.reason;
        return failure;
    };

    // Their results do not matter: a driver that ignores them still works.
    ::SetupComm(port, kQueueSize, kQueueSize);
    ::SetCommMask(port, EV_RXCHAR);
    COMMTIMEOUTS timeouts = kTimeouts;
    ::SetCommTimeouts(port, &timeouts);

    DCB current{};
    current.DCBlength = sizeof current;
    if (!::GetCommState(port, &current)) {
        return fail(PortResult::failure(PortCause::NotASerialLine, SystemCode::fromWindowsError(::GetLastError()),
                                        "not a serial port"));
    }
    DCB wanted = CommStateForLineSetting(current, setting);
    if (!::SetCommState(port, &wanted)) {
        const DWORD error = ::GetLastError();
        return fail(PortResult::failure(PortCause::SettingRefused, SystemCode::fromWindowsError(error),
                                        "cannot set " + std::to_string(setting.baud) + " baud, parity " +
                                            parityName(setting.parity) + ": " + SystemText(error)));
    }
    // Drivers take settings they cannot make without a word (a USB adapter
    // without odd parity): every packet would then go out wrong.
    DCB applied{};
    applied.DCBlength = sizeof applied;
    if (!::GetCommState(port, &applied)) {
        const DWORD error = ::GetLastError();
        return fail(WindowsErrorFailure(error, "cannot read the line setting back: " + SystemText(error)));
    }
    if (const std::string mismatch = CommStateMismatch(wanted, applied); !mismatch.empty()) {
        return fail(PortResult::failure(PortCause::SettingRefused, SystemCode::none(), mismatch));
    }
    // Input is dropped; output only when some is queued, as no session of
    // ours leaves any, and on some drivers (wine's on a pseudo-terminal) an
    // output purge drops bytes of the last session still on their way.
    DWORD errors = 0;
    COMSTAT status{};
    const bool queued = ::ClearCommError(port, &errors, &status) && status.cbOutQue > 0;
    ::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | (queued ? PURGE_TXABORT | PURGE_TXCLEAR : 0));

    setting_ = setting;
    unsentOutput_ = false;
    writeFailure_ = PortResult::success();
    // A wake() or abortWrite() meant for an earlier session must not touch this one.
    ::ResetEvent(wakeEvent_);
    ::ResetEvent(abortEvent_);
    port_.store(port);
    return PortResult::success();
}

WindowsSerialPort::Finish WindowsSerialPort::finishOverlapped(OVERLAPPED& operation, DWORD& transferred, HANDLE abort,
                                                              DWORD timeoutMs) {
    const HANDLE port = port_.load();
    const HANDLE handles[2] = {operation.hEvent, abort};
    const DWORD woke = ::WaitForMultipleObjects(abort ? 2 : 1, handles, FALSE, timeoutMs);
    if (woke == WAIT_OBJECT_0) {
        return ::GetOverlappedResult(port, &operation, &transferred, FALSE) ? Finish::Done : Finish::Failed;
    }
    // Ends the operation at once (a purge did not, on every driver); the
    // record must not go while the driver still holds it.
    ::CancelIoEx(port, &operation);
    ::GetOverlappedResult(port, &operation, &transferred, TRUE);
    return Finish::Interrupted;
}

std::size_t WindowsSerialPort::failWrite(PortCause cause, SystemCode code, const std::string& why) {
    writeFailure_ =
        PortResult::failure(cause, code, (claimedName_.empty() ? std::string() : claimedName_ + ": ") + why);
    return 0;
}

std::size_t WindowsSerialPort::write(const std::uint8_t* bytes, std::size_t count) {
    const HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE) return failWrite(PortCause::Other, SystemCode::none(), "the port is not open");
    if (count > MAXDWORD) return failWrite(PortCause::Other, SystemCode::none(), "too many bytes for one write");
    writeFailure_ = PortResult::success();
    const std::string cancelled = "the write was cancelled";
    if (::WaitForSingleObject(abortEvent_, 0) == WAIT_OBJECT_0)
        return failWrite(PortCause::Other, SystemCode::none(), cancelled);

    DWORD errors = 0;
    COMSTAT status{};
    ::ClearCommError(port, &errors, &status);
    unsentOutput_ = true;
    OVERLAPPED operation{};
    operation.hEvent = writeEvent_;
    ::ResetEvent(writeEvent_);
    // The transmit time runs from the write itself: no byte leaves before it,
    // and the calls above may take a while (each is a round trip under wine).
    const Clock::time_point start = Clock::now();
    const WriteTiming timing = TimingForWrite(count, setting_);
    const Clock::time_point giveUp = start + std::chrono::duration_cast<Clock::duration>(timing.giveUp);
    const Clock::time_point onTheWire = start + std::chrono::duration_cast<Clock::duration>(timing.onTheWire);
    auto timedOut = [&] {
        return failWrite(
            PortCause::IoError, SystemCode::none(),
            "the port did not send " + std::to_string(count) + " bytes within " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timing.giveUp).count()) + " ms");
    };
    auto interrupted = [&] {
        return ::WaitForSingleObject(abortEvent_, 0) == WAIT_OBJECT_0
                   ? failWrite(PortCause::Other, SystemCode::none(), cancelled)
                   : timedOut();
    };
    auto systemError = [&](DWORD error) {
        return failWrite(PortCauseOfWindowsError(error), SystemCode::fromWindowsError(error), SystemText(error));
    };
    if (!::WriteFile(port, bytes, static_cast<DWORD>(count), nullptr, &operation)) {
        if (const DWORD error = ::GetLastError(); error != ERROR_IO_PENDING) return systemError(error);
    }
    // The driver's own timeout ends the write as well; this one is in case it does not.
    DWORD written = 0;
    switch (finishOverlapped(operation, written, abortEvent_, Milliseconds(giveUp - Clock::now()) + 1)) {
        case Finish::Done: break;
        case Finish::Failed: return systemError(::GetLastError());
        case Finish::Interrupted: return interrupted();
    }
    // The driver's write timeout ends a write early, with fewer bytes.
    if (written != count) return timedOut();

    // A write completes once the driver has the bytes, not once they are on
    // the wire; reopening at another baud now would garble them. Wait for the
    // driver's queue to empty, about as long as the bytes in it take to send,
    // then at least the transmit time of the whole write.
    for (long pending; (pending = outputQueued()) > 0;) {
        const Clock::time_point now = Clock::now();
        if (now >= giveUp) return timedOut();
        const auto nap = std::max<Clock::duration>(
            std::chrono::duration_cast<Clock::duration>(TimingForWrite(std::size_t(pending), setting_).onTheWire),
            std::chrono::milliseconds(1));
        if (!timer_.waitUntil(std::min(now + nap, giveUp), abortEvent_)) {
            return failWrite(PortCause::Other, SystemCode::none(), cancelled);
        }
    }
    if (!timer_.waitUntil(onTheWire, abortEvent_)) return failWrite(PortCause::Other, SystemCode::none(), cancelled);
    unsentOutput_ = false;
    return count;
}

long WindowsSerialPort::outputQueued() const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port_.load(), &errors, &status)) return -1;
    return static_cast<long>(status.cbOutQue);
}

void WindowsSerialPort::abortWrite() {
    if (abortEvent_) ::SetEvent(abortEvent_);
}

void WindowsSerialPort::close() {
    const HANDLE port = port_.exchange(INVALID_HANDLE_VALUE);
    if (port != INVALID_HANDLE_VALUE) {
        // Completes a port-event wait still pending.
        ::SetCommMask(port, 0);
        // What an aborted or timed-out write left behind is dropped, so that
        // nothing more goes out; a finished write's bytes are never touched.
        if (unsentOutput_) ::PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
        unsentOutput_ = false;
    }
    if (claimForSession_) release();
}

bool WindowsSerialPort::isOpen() const { return port_.load() != INVALID_HANDLE_VALUE; }

std::size_t WindowsSerialPort::bytesWaiting() {
    DWORD errors = 0;
    COMSTAT status{};
    const HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE || !::ClearCommError(port, &errors, &status)) return 0;
    return status.cbInQue;
}

InputWait WindowsSerialPort::waitForInput() {
    const HANDLE port = port_.load();
    if (port == INVALID_HANDLE_VALUE || !wakeEvent_ || !watchEvent_) return InputWait::Failed;
    OVERLAPPED operation{};
    operation.hEvent = watchEvent_;
    ::ResetEvent(watchEvent_);
    DWORD events = 0;
    if (::WaitCommEvent(port, &events, &operation)) return events ? InputWait::DataArrived : InputWait::Woken;
    if (::GetLastError() != ERROR_IO_PENDING) {
        // Wine's port on a pseudo-terminal ends every such wait at once (the
        // operation aborted); taken at its word, the watcher would spin.
        if (PortGone(port)) return InputWait::HungUp;
        return pollForInput();
    }
    DWORD ignored = 0;
    switch (finishOverlapped(operation, ignored, wakeEvent_, INFINITE)) {
        case Finish::Done: break;
        case Finish::Interrupted: return InputWait::Woken;
        case Finish::Failed:
            if (PortGone(port)) return InputWait::HungUp;
            // Wine's port on a pseudo-terminal takes the wait, then ends it
            // as aborted a millisecond later (it cannot read the modem lines
            // there): waiting again at once would spin, starting a thread of
            // wine's each time.
            return pollForInput();
    }
    if (PortGone(port)) return InputWait::HungUp;
    // Zero events: the mask was cleared to end the wait (a closing session).
    return events ? InputWait::DataArrived : InputWait::Woken;
}

InputWait WindowsSerialPort::pollForInput() {
    for (DWORD pause = kFirstPollMs;; pause = std::min(pause * 2, kLongestPollMs)) {
        const HANDLE port = port_.load();
        if (port == INVALID_HANDLE_VALUE) return InputWait::Failed;
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port, &errors, &status)) return InputWait::HungUp;
        if (status.cbInQue > 0) return InputWait::DataArrived;
        if (::WaitForSingleObject(wakeEvent_, pause) == WAIT_OBJECT_0) return InputWait::Woken;
    }
}

bool WindowsSerialPort::hungUp() {
    const HANDLE port = port_.load();
    return port != INVALID_HANDLE_VALUE && PortGone(port);
}

void WindowsSerialPort::wake() {
    if (wakeEvent_) ::SetEvent(wakeEvent_);
}

}  // namespace tavrin
