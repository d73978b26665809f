// SPDX-License-Identifier: MIT
#include "winapp/port_arrivals_windows.h"

#include <dbt.h>

namespace tavrin {

bool PortsMayHaveChanged(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
        // Sent to every window without registering; says nothing of what changed.
        case DBT_DEVNODES_CHANGED:
            return true;
        case DBT_DEVICEARRIVAL:
        case DBT_DEVICEREMOVECOMPLETE: {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            return header != nullptr && header->dbch_devicetype == DBT_DEVTYP_PORT;
        }
        default:
            return false;
    }
}

}  // namespace tavrin
