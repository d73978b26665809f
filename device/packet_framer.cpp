// SPDX-License-Identifier: MIT
#include "device/packet_framer.h"

#include <algorithm>
#include <cstring>

#include "device/download_capacity.h"
#include "protocol/packets.h"

namespace tavrin::device {
namespace {

constexpr char kTestCode[] = "ZEPRA COMM TEST ";
constexpr std::size_t kTestCodeLength = sizeof kTestCode - 1;

Framing blockFraming(PacketKind kind, const std::uint8_t* b, std::size_t n) {
    if (n < 7) return {kind, 0};
    const std::size_t count = std::size_t(b[5]) | std::size_t(b[6]) << 8;
    // A count above the largest block says nothing trustworthy about where the
    // packet ends.
    if (count > kMaxBlockData) return {kind, kOpenEnded};
    return {kind, count + kBlockOverhead};
}

Framing zepraFraming(const std::uint8_t* b, std::size_t n) {
    if (n < 7) return {PacketKind::SignatureAndProduct, 0};
    if (b[5] == ' ' && b[6] == ' ') return {PacketKind::SignatureBlock, kSignatureBlockSize};
    const std::size_t seen = n < kTestCodeLength ? n : kTestCodeLength;
    const bool testSoFar = std::memcmp(b, kTestCode, seen) == 0;
    if (testSoFar && n < kTestCodeLength) return {PacketKind::TestCode, 0};
    if (testSoFar) return {PacketKind::TestCode, kTestCodeLength};
    return {PacketKind::SignatureAndProduct, 21};
}

}  // namespace

Framing FrameOf(const std::uint8_t* b, std::size_t n, const std::optional<LineSetting>& setting) {
    if (n == 0) return {PacketKind::Unknown, 0};
    switch (b[0]) {
        case 0x00:
            // A lone 0x00 is the break stand-in; at 250000 baud it opens the null frame.
            if (setting && setting->baud == 250000) return {PacketKind::NullFrame, kFrameSize};
            return {PacketKind::Break, 1};
        case kEntryFrameByte: return {PacketKind::EntryFrame, kFrameSize};
        case kOpIdentify: return {PacketKind::Identify, 19};
        case kOpBootIdentify: return {PacketKind::BootIdentify, 19};
        case kOpSize: return {PacketKind::Size, 7};
        case kOpBootSize: return {PacketKind::BootSize, 7};
        case kOpDataBlock: return blockFraming(PacketKind::DataBlock, b, n);
        case kOpBootBlock: return blockFraming(PacketKind::BootBlock, b, n);
        case 'E':
            if (n < 2) return {PacketKind::Erase, 0};
            if (b[1] == 'R') return {PacketKind::Erase, 8};
            if (b[1] == 'N') return {PacketKind::End, 3};
            return {PacketKind::Unknown, kOpenEnded};
        case 'R': return {PacketKind::Reset, 5};
        case 'T': return {PacketKind::Start, 5};
        case 'Z': return zepraFraming(b, n);
        default: return {PacketKind::Unknown, kOpenEnded};
    }
}

void PacketFramer::feed(DeviceTime::TimePoint at, const std::optional<LineSetting>& setting, const std::uint8_t* bytes,
                        std::size_t count, std::vector<ReceivedPacket>& out) {
    idle(at, out);
    for (std::size_t i = 0; i < count;) {
        if (!current_) {
            current_.emplace();
            current_->firstByteAt = at;
            current_->setting = setting;
            framing_ = {};
        } else if (current_->setting != setting) {
            current_->settingChanged = true;
        }
        current_->lastByteAt = at;
        i += append(bytes + i, count - i);
        if (framing_.length != 0 && framing_.length != kOpenEnded && current_->bytes.size() >= framing_.length) {
            finish(false, out);
        }
    }
}

// Takes one byte at a time until the packet's first bytes tell its length
// (more bytes never change what they told), then all it still lacks at once.
std::size_t PacketFramer::append(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t>& kept = current_->bytes;
    if (framing_.length == 0) {
        kept.push_back(bytes[0]);
        framing_ = FrameOf(kept.data(), kept.size(), current_->setting);
        current_->kind = framing_.kind;
        current_->expectedLength = framing_.length == kOpenEnded ? 0 : framing_.length;
        return 1;
    }
    // Every packet of the protocol fits in kKeptPacketBytes: of an open-ended
    // run only the start is kept, the rest is counted.
    const std::size_t room = (framing_.length == kOpenEnded ? kKeptPacketBytes : framing_.length) - kept.size();
    const std::size_t taken = std::min(room, count);
    kept.insert(kept.end(), bytes, bytes + taken);
    if (framing_.length != kOpenEnded) return taken;
    current_->bytesNotKept += count - taken;
    return count;
}

void PacketFramer::idle(DeviceTime::TimePoint now, std::vector<ReceivedPacket>& out) {
    if (current_ && now - current_->lastByteAt > silence_) flush(out);
}

void PacketFramer::flush(std::vector<ReceivedPacket>& out) {
    if (!current_) return;
    // Open-ended bytes end by silence as they should; anything else stopped short.
    const Framing framing = FrameOf(current_->bytes.data(), current_->bytes.size(), current_->setting);
    finish(framing.length != kOpenEnded, out);
}

void PacketFramer::finish(bool truncated, std::vector<ReceivedPacket>& out) {
    current_->truncated = truncated;
    out.push_back(std::move(*current_));
    current_.reset();
}

}  // namespace tavrin::device
