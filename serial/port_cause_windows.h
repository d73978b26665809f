// SPDX-License-Identifier: MIT
#pragma once
// The portable cause of a Windows error code (GetLastError) from opening or
// using a COM port.

#include "serial/port_result.h"

namespace tavrin {

// ERROR_FILE_NOT_FOUND -> NotFound, ERROR_ACCESS_DENIED -> Busy (Windows
// refuses a second opener of a COM port so), ERROR_GEN_FAILURE -> IoError, ...;
// Other for the rest. A caller that knows more than the number (a refused line
// setting) names the cause itself.
PortCause PortCauseOfWindowsError(unsigned long error);

// A failure whose cause and code both come from `error`.
inline PortResult WindowsErrorFailure(unsigned long error, std::string reason) {
    return PortResult::failure(PortCauseOfWindowsError(error), SystemCode::fromWindowsError(error), std::move(reason));
}

}  // namespace tavrin
