// SPDX-License-Identifier: MIT
#pragma once
// Test streams for the device: images made in memory, and the packets a
// download of them puts on the wire, with the setting and the time of each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/packet_record.h"
#include "device/device_session.h"
#include "engine/clock.h"
#include "protocol/line_setting.h"

namespace tavrin::device::scripts {

struct TestSection {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// A whole image file: header, optional boot section (entry 0), the sections,
// payload length and CRC-32 filled in.
std::vector<std::uint8_t> MakeImage(const std::string& product, const std::optional<std::vector<std::uint8_t>>& boot,
                                    const std::vector<TestSection>& sections);
std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed);

struct WirePacket {
    Clock::TimePoint at;
    LineSetting setting;
    std::vector<std::uint8_t> bytes;
};

// Packets in order: each goes out `delay` after the previous one has left the wire.
class WireScript {
public:
    WireScript& send(std::chrono::microseconds delay, LineSetting setting, std::vector<std::uint8_t> bytes);
    std::vector<WirePacket> packets;
};

// The script of a correct download of `image`, with the protocol's delays.
WireScript DownloadScript(const std::vector<std::uint8_t>& image);

// Every packet through a framer (each in one chunk) and then a session.
std::vector<PacketRecord> Play(const std::vector<WirePacket>& packets, DeviceSession& session);

}  // namespace tavrin::device::scripts
