// SPDX-License-Identifier: MIT
#pragma once
// The small result type of the serial layer: success, or why not, three ways:
// a cause that reads the same on every system (what a script tests), the
// system's own code beside it, and a text a person can read. The layer never
// prints; callers decide what to show.

#include <string>

namespace tavrin {

enum class PortCause {
    None,            // no failure
    NotFound,        // no such port, or the device has gone
    Busy,            // another program (or another claim) holds it
    Permission,      // this user may not open it
    NotASerialLine,  // opens, but is no serial line (a file, a pseudo-terminal's master side)
    Console,         // the system console, refused unless asked for
    SettingRefused,  // the line did not take the setting
    IoError,         // the device failed a transfer
    Other,
};

// The cause as a machine reads it: "not_found", "busy", "permission",
// "not_a_serial_line", "console", "setting_refused", "io_error", "other";
// "" for None.
const char* PortCauseName(PortCause cause);

// The code a failing system call reported, and which numbering it is in.
// Refusals this program makes on its own (the console, a line read back
// wrong) have none.
struct SystemCode {
    enum class Kind {
        None,
        Errno,         // POSIX systems: the call's errno
        WindowsError,  // Windows: GetLastError() after the call
    };
    Kind kind = Kind::None;
    unsigned long value = 0;

    static SystemCode none() { return {}; }
    static SystemCode fromErrno(int error) { return {Kind::Errno, static_cast<unsigned long>(error)}; }
    static SystemCode fromWindowsError(unsigned long error) { return {Kind::WindowsError, error}; }
    friend bool operator==(const SystemCode&, const SystemCode&) = default;
};

struct PortResult {
    PortCause cause = PortCause::None;
    SystemCode systemCode;
    std::string reason;  // e.g. "/dev/ttyUSB0: Device or resource busy: in use by process 1234 (picocom)"

    bool ok() const { return cause == PortCause::None; }
    explicit operator bool() const { return ok(); }

    static PortResult success() { return {}; }
    // A failure always has a cause: None becomes Other.
    static PortResult failure(PortCause cause, SystemCode code, std::string reason) {
        return {cause == PortCause::None ? PortCause::Other : cause, code, std::move(reason)};
    }
};

}  // namespace tavrin
