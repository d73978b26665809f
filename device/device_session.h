// SPDX-License-Identifier: MIT
#pragma once
// The device's side of the protocol: takes the packets of one session in
// order, refuses each that a device would not take (bad CRC, wrong line
// setting for its kind, out of order, too soon after the previous one, bad
// contents), and keeps what the accepted ones carry, never more than one
// download can bring (see download_capacity.h). Pure; keeps no record of
// packets past what the verdict lists.

#include <cstdint>
#include <vector>

#include "device/device_verdict.h"
#include "device/received_packet.h"

namespace tavrin::device {

class DeviceSession {
public:
    // `gapTolerance`: how much shorter than the protocol's least gap a gap may
    // look before it counts as too soon; it covers the device's own delay in
    // noticing bytes, not the sender's. Beyond it, a gap may look short by as
    // much as the previous packet may have been seen late: by what its own gap
    // looked long by. A download's first packet has no gap before it to show
    // that, so it may have been seen late by `lateSighting`, and so the packet
    // after it by that much more than its own gap shows.
    explicit DeviceSession(DeviceTime::Duration gapTolerance = std::chrono::milliseconds(1),
                           DeviceTime::Duration lateSighting = DeviceTime::Duration::zero())
        : gapTolerance_(gapTolerance), lateSighting_(lateSighting) {}

    PacketRecord accept(const ReceivedPacket& packet);

    // End has come, taken or not: nothing more belongs to this download.
    bool ended() const { return endArrived_; }
    DeviceVerdict verdict() const;
    std::size_t packets() const { return verdict_.packets; }

    // What may come next in the protocol.
    enum class Expect {
        Anything,  // a download's first packet, or the test code
        BootIdentify,
        BootSize,
        BootBlockOrReset,
        BootBreak,
        NullFrame,
        SecondBreak,
        EntryFrame,
        SignatureAndProduct,
        SignatureBlock,
        Identify,
        Size,
        Start,
        FirstBlockOrEnd,
        BlockOrEnd,
        Nothing,  // End has come
    };

private:
    std::string judge(const ReceivedPacket& packet, PacketRecord& record);
    std::string checkContents(const ReceivedPacket& packet);
    std::string takeContents(const ReceivedPacket& packet);
    std::string takeProduct(const std::uint8_t* productType);

    DeviceTime::Duration gapTolerance_;
    DeviceTime::Duration lateSighting_;
    Expect expect_ = Expect::Anything;
    DeviceVerdict verdict_;
    SectionAssembler sections_;
    std::size_t dataBlocks_ = 0;
    std::size_t bootBlocks_ = 0;
    bool endArrived_ = false;
    // The previous packet, as far as the gap before the next one needs it.
    struct Previous {
        DeviceTime::TimePoint at;
        std::size_t length;
        std::optional<LineSetting> setting;
        // How late it may have been seen: see the constructor.
        DeviceTime::Duration seenLate{};
        bool gapMeasured = false;
    };
    std::optional<Previous> previous_;
};

}  // namespace tavrin::device
