// SPDX-License-Identifier: MIT
#pragma once
// One packet as it arrived at the device: its bytes, when they came and the
// line setting they came under.

#include <cstdint>
#include <optional>
#include <vector>

#include "device/packet_kind.h"
#include "device/device_time.h"
#include "protocol/line_setting.h"

namespace tavrin::device {

struct ReceivedPacket {
    PacketKind kind = PacketKind::Unknown;
    DeviceTime::TimePoint firstByteAt{};
    DeviceTime::TimePoint lastByteAt{};
    // The setting the port had when the first byte arrived; nullopt when it
    // could not be read or is none this program uses.
    std::optional<LineSetting> setting;
    bool settingChanged = false;  // later bytes of the packet came under another setting
    bool truncated = false;       // the line went quiet before the packet was complete
    std::size_t expectedLength = 0;  // what its first bytes announced (0 when open-ended)
    // The first bytes, up to kKeptPacketBytes: a packet of the protocol fits
    // whole; of a longer run only its start tells anything.
    std::vector<std::uint8_t> bytes;
    std::size_t bytesNotKept = 0;  // arrived after `bytes` was full

    std::size_t length() const { return bytes.size() + bytesNotKept; }
};

}  // namespace tavrin::device
