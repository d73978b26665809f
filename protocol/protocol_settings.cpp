// SPDX-License-Identifier: MIT
#include "protocol/protocol_settings.h"

namespace tavrin {

// Compares the setting with the five known ones in turn; the names are literals, so nobody frees
// them.
const char* lineSettingName(const LineSetting& setting) {
    if (setting == S100E) return "S100E";
    if (setting == S115O) return "S115O";
    if (setting == S20O) return "S20O";
    if (setting == S250O) return "S250O";
    if (setting == S250N) return "S250N";
    return "custom";
}

}  // namespace tavrin
