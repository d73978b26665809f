// SPDX-License-Identifier: MIT
#pragma once
// The portable cause of an errno from opening or using a port.

#include "serial/port_result.h"

namespace tavrin {

// ENOENT -> NotFound, EBUSY -> Busy, EACCES -> Permission, ENOTTY ->
// NotASerialLine, EIO -> IoError, ...; Other for the rest. A caller that knows
// more than the number (a refused line setting) names the cause itself.
PortCause PortCauseOfErrno(int error);

// A failure whose cause and code both come from `error`.
inline PortResult ErrnoFailure(int error, std::string reason) {
    return PortResult::failure(PortCauseOfErrno(error), SystemCode::fromErrno(error), std::move(reason));
}

}  // namespace tavrin
