// SPDX-License-Identifier: MIT
#include "serial/port_result.h"

namespace tavrin {

// Returns string literals, which stay valid for the whole run and are never freed. Without a
// default label, compilers can warn when a new cause has no case; Other leaves the switch for the
// last return.
const char* PortCauseName(PortCause cause) {
    switch (cause) {
        case PortCause::None: return "";
        case PortCause::NotFound: return "not_found";
        case PortCause::Busy: return "busy";
        case PortCause::Permission: return "permission";
        case PortCause::NotASerialLine: return "not_a_serial_line";
        case PortCause::Console: return "console";
        case PortCause::SettingRefused: return "setting_refused";
        case PortCause::IoError: return "io_error";
        case PortCause::Other: break;
    }
    return "other";
}

}  // namespace tavrin
