// SPDX-License-Identifier: MIT
#pragma once
// One JSON object per packet, for a transcript file with one line each.

#include <string>

#include "device/packet_record.h"

namespace tavrin::device {

// {"index", "time_ms" (since `origin`), "setting", "kind", "length",
//  "gap_ms" and "min_gap_ms" (when a gap was checked), "verdict" ("ok" or why not)}
std::string TranscriptLine(const PacketRecord& record, DeviceTime::TimePoint origin);

}  // namespace tavrin::device
