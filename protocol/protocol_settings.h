// SPDX-License-Identifier: MIT
#pragma once
// The five line settings the download protocol switches between.

#include "protocol/line_setting.h"

namespace tavrin {

inline constexpr LineSetting S100E{100000, Parity::Even};  // port as a download opens it; break at the entry
inline constexpr LineSetting S115O{115200, Parity::Odd};   // every command and data packet; the test code
inline constexpr LineSetting S20O{20000, Parity::Odd};     // break after the boot section
inline constexpr LineSetting S250O{250000, Parity::Odd};   // null frame
inline constexpr LineSetting S250N{250000, Parity::None};  // entry frame (two stop bits)

// "S115O" and so on; "custom" for any other setting.
const char* lineSettingName(const LineSetting& setting);

}  // namespace tavrin
