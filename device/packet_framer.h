// SPDX-License-Identifier: MIT
#pragma once
// Cuts the byte stream the device receives into packets. A packet's first
// bytes (and for a 0x00 the line setting) tell its kind and length; bytes that
// begin no packet run until the line goes quiet. A packet whose bytes stop
// coming before it is complete ends, truncated, after the same silence. Pure:
// the caller passes in the time and setting of every chunk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/received_packet.h"

namespace tavrin::device {

// Kind and whole length of a packet from its first bytes. length 0: more bytes
// are needed to tell; kOpenEnded: the packet runs until the line goes quiet.
struct Framing {
    PacketKind kind = PacketKind::Unknown;
    std::size_t length = 0;
};
inline constexpr std::size_t kOpenEnded = static_cast<std::size_t>(-1);

Framing FrameOf(const std::uint8_t* bytes, std::size_t count, const std::optional<LineSetting>& setting);

class PacketFramer {
public:
    // The smallest pause between packets of the protocol is 20 ms, and a
    // packet's bytes arrive together, so a shorter silence already ends one.
    explicit PacketFramer(DeviceTime::Duration silence = std::chrono::milliseconds(10)) : silence_(silence) {}

    // Bytes that arrived at `at` under `setting`; appends each packet they complete.
    void feed(DeviceTime::TimePoint at, const std::optional<LineSetting>& setting, const std::uint8_t* bytes,
              std::size_t count, std::vector<ReceivedPacket>& out);
    // No bytes came until `now`: ends a packet left waiting longer than the silence.
    void idle(DeviceTime::TimePoint now, std::vector<ReceivedPacket>& out);
    // Ends whatever is pending, as if the line had gone quiet.
    void flush(std::vector<ReceivedPacket>& out);

    bool pending() const { return current_.has_value(); }

private:
    std::size_t append(const std::uint8_t* bytes, std::size_t count);
    void finish(bool truncated, std::vector<ReceivedPacket>& out);

    DeviceTime::Duration silence_;
    std::optional<ReceivedPacket> current_;
    Framing framing_;  // of current_, as far as its bytes tell
};

}  // namespace tavrin::device
