// SPDX-License-Identifier: MIT
#include "serial/port_cause_windows.h"

#include <windows.h>

namespace tavrin {

PortCause PortCauseOfWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:  // a USB adapter pulled
        case ERROR_DEVICE_REMOVED: return PortCause::NotFound;
        // Windows lets one program at a time have a COM port open, and tells
        // the next one "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY: return PortCause::Busy;
        case ERROR_PRIVILEGE_NOT_HELD: return PortCause::Permission;
        case ERROR_INVALID_FUNCTION:  // a device without serial requests (NUL)
        case ERROR_NOT_SUPPORTED: return PortCause::NotASerialLine;
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
        case ERROR_CRC:
        case ERROR_SEM_TIMEOUT:
        case ERROR_COUNTER_TIMEOUT:
        case ERROR_OPERATION_ABORTED: return PortCause::IoError;
        default: return PortCause::Other;
    }
}

}  // namespace tavrin
