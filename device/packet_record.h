// SPDX-License-Identifier: MIT
#pragma once
// What the device made of one packet: one line of its transcript.

#include <cstddef>
#include <optional>
#include <string>

#include "device/packet_kind.h"
#include "device/device_time.h"
#include "protocol/line_setting.h"

namespace tavrin::device {

struct PacketRecord {
    std::size_t index = 0;  // 0 for the first packet
    PacketKind kind = PacketKind::Unknown;
    DeviceTime::TimePoint at{};  // arrival of its first byte
    std::optional<LineSetting> setting;
    std::size_t length = 0;
    // Since the previous packet's first byte, and the least the protocol
    // allows there: the previous packet's wire time plus the delay before this
    // one. Both absent for the first packet.
    std::optional<DeviceTime::Duration> gap;
    std::optional<DeviceTime::Duration> requiredGap;
    std::string rejection;  // why the device refused it; empty when taken

    bool accepted() const { return rejection.empty(); }
};

}  // namespace tavrin::device
