// SPDX-License-Identifier: MIT
#include "serial/port_cause_posix.h"

#include <cerrno>

namespace tavrin {

PortCause PortCauseOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:  // a node whose driver has no device behind it
        case ENXIO: return PortCause::NotFound;
        case EBUSY:
        case EWOULDBLOCK: return PortCause::Busy;  // a lock someone else holds
        case EACCES:
        case EPERM:
        case EROFS: return PortCause::Permission;
        case ENOTTY: return PortCause::NotASerialLine;
        case EIO: return PortCause::IoError;
        default: return PortCause::Other;
    }
}

}  // namespace tavrin
