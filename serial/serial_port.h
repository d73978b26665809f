// SPDX-License-Identifier: MIT
#pragma once
// What the download engine needs of a serial port. Protocol code reaches the
// port only through this interface; each platform has one backend. Every
// operation is pure: a backend that forgot the claim (exclusive use for a
// whole run) or the abort (a quick Cancel) would still download, so it must
// not compile.
//
// Threads: one thread claims, opens, writes, closes and releases; the receive
// watcher calls bytesWaiting() and waitForInput() meanwhile, and wake() may be
// called from any thread to end a pending waitForInput(). close() is only
// called once the watcher has been woken and joined.

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/line_setting.h"
#include "serial/port_result.h"

namespace tavrin {

enum class InputWait {
    DataArrived,
    Woken,
    HungUp,  // the device has gone (adapter unplugged, other end closed)
    Failed,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Holds the port for a run of sessions (a whole download), so that no
    // other program can take it between a close and the next open. While it
    // is held, open() accepts the name only as long as it still leads to the
    // device claimed here. Without a claim, open() holds the port for that
    // one session.
    virtual PortResult claim(const std::string& portName) = 0;
    // Ends the claim; closes an open session first.
    virtual void release() = 0;

    // Opens the port exclusively with the given setting, then purges what
    // came in (and output no session of ours left). On failure the port is
    // closed and the reason is returned.
    virtual PortResult open(const std::string& portName, const LineSetting& setting) = 0;

    // Writes all bytes and returns once they have left the wire (or the write
    // timeout of 50 ms per byte + 2000 ms has passed). Returns the count
    // written; 0 on failure or timeout.
    virtual std::size_t write(const std::uint8_t* bytes, std::size_t count) = 0;
    // Why the last write() returned less than asked (cut short by
    // abortWrite(), timed out, failed); success after one that did not.
    virtual PortResult writeFailure() const = 0;

    // Bytes of a write that completed are never dropped; what an aborted or
    // timed-out write left in the queue is.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Bytes waiting in the input queue (never read by this program).
    virtual std::size_t bytesWaiting() = 0;

    // Blocks until input arrives, wake() is called, or the wait fails.
    virtual InputWait waitForInput() = 0;

    // Ends a pending waitForInput() with Woken (or makes the next one return at once).
    virtual void wake() = 0;

    // The device has gone, checked without waiting. Unread answers keep the
    // input ready, so a watcher that has seen some can only look.
    virtual bool hungUp() = 0;

    // Ends a write in progress at once (it returns 0), so a cancel need not
    // wait out a port that stopped draining; every later write of this
    // session returns 0 too. Any thread may call it; the next open() clears it.
    virtual void abortWrite() = 0;
};

}  // namespace tavrin
