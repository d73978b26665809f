// SPDX-License-Identifier: MIT
#include "device/device_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/download_capacity.h"
#include "protocol/crc16.h"
#include "device/expected_delays.h"
#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "image/image_header.h"

namespace tavrin::device {
namespace {

using Expect = DeviceSession::Expect;

// Where a packet of the right kind leads, which state's delay the sender
// waits before it, and the setting it must come under.
struct Transition {
    Expect next;
    std::int32_t delayState;
    LineSetting setting;
    bool firstOfDownload = false;  // no gap to check: the port was just opened
};

// The download's order as a table: judge looks up the current expectation and the packet's kind,
// and takes the new expectation from the result. The boot path begins with Erase and runs into the
// entry path at EntryFrame; the plain path joins both at SignatureBlock. No result means the kind
// is out of order.
std::optional<Transition> transition(Expect expect, PacketKind kind) {
    using K = PacketKind;
    namespace s = state;
    switch (expect) {
        case Expect::Anything:
            if (kind == K::Erase) return Transition{Expect::BootIdentify, s::kBootErase, S115O, true};
            if (kind == K::Break) return Transition{Expect::EntryFrame, s::kEntryBreak, S100E, true};
            if (kind == K::SignatureAndProduct) return Transition{Expect::SignatureBlock, s::kSignature, S115O, true};
            // A test code leaves the expectation where it was, so more test codes or a real
            // download may follow.
            if (kind == K::TestCode) return Transition{Expect::Anything, s::kTestCode, S115O, true};
            break;
        case Expect::BootIdentify:
            if (kind == K::BootIdentify) return Transition{Expect::BootSize, s::kBootIdentify, S115O};
            break;
        case Expect::BootSize:
            if (kind == K::BootSize) return Transition{Expect::BootBlockOrReset, s::kBootSize, S115O};
            break;
        case Expect::BootBlockOrReset:
            // Boot blocks repeat in this state until Reset; takeContents, not this table, checks
            // that enough of them came.
            if (kind == K::BootBlock) return Transition{Expect::BootBlockOrReset, s::kBootBlocks, S115O};
            if (kind == K::Reset) return Transition{Expect::BootBreak, s::kBootBlocks, S115O};
            break;
        case Expect::BootBreak:
            if (kind == K::Break) return Transition{Expect::NullFrame, s::kBootBreak, S20O};
            break;
        case Expect::NullFrame:
            if (kind == K::NullFrame) return Transition{Expect::SecondBreak, s::kBootNullFrame, S250O};
            break;
        case Expect::SecondBreak:
            if (kind == K::Break) return Transition{Expect::EntryFrame, s::kBootBackTo20k, S20O};
            break;
        case Expect::EntryFrame:
            if (kind == K::EntryFrame) return Transition{Expect::SignatureAndProduct, s::kEntryFrame, S250N};
            break;
        case Expect::SignatureAndProduct:
            if (kind == K::SignatureAndProduct) return Transition{Expect::SignatureBlock, s::kSignature, S115O};
            break;
        case Expect::SignatureBlock:
            if (kind == K::SignatureBlock) return Transition{Expect::Identify, s::kSignatureBlock, S115O};
            break;
        case Expect::Identify:
            if (kind == K::Identify) return Transition{Expect::Size, s::kIdentify, S115O};
            break;
        case Expect::Size:
            if (kind == K::Size) return Transition{Expect::Start, s::kSize, S115O};
            break;
        case Expect::Start:
            if (kind == K::Start) return Transition{Expect::FirstBlockOrEnd, s::kStart, S115O};
            break;
        case Expect::FirstBlockOrEnd:
            if (kind == K::DataBlock) return Transition{Expect::BlockOrEnd, s::kFirstBlock, S115O};
            // End may follow Start directly, so a download without data blocks is in order.
            if (kind == K::End) return Transition{Expect::Nothing, s::kFirstBlock, S115O};
            break;
        case Expect::BlockOrEnd:
            // Blocks after the first wait under a delay state of their own, which is why the first
            // block has a separate expectation.
            if (kind == K::DataBlock) return Transition{Expect::BlockOrEnd, s::kFirstBlock + 1, S115O};
            if (kind == K::End) return Transition{Expect::Nothing, s::kFirstBlock + 1, S115O};
            break;
        case Expect::Nothing:
            break;
    }
    return std::nullopt;
}

const char* expectName(Expect expect) {
    switch (expect) {
        case Expect::Anything: return "erase, break, signature_and_product or test_code";
        case Expect::BootIdentify: return "boot_identify";
        case Expect::BootSize: return "boot_size";
        case Expect::BootBlockOrReset: return "boot_block or reset";
        case Expect::BootBreak:
        case Expect::SecondBreak: return "break";
        case Expect::NullFrame: return "null_frame";
        case Expect::EntryFrame: return "entry_frame";
        case Expect::SignatureAndProduct: return "signature_and_product";
        case Expect::SignatureBlock: return "signature_block";
        case Expect::Identify: return "identify";
        case Expect::Size: return "size";
        case Expect::Start: return "start";
        case Expect::FirstBlockOrEnd:
        case Expect::BlockOrEnd: return "data_block or end";
        case Expect::Nothing: return "nothing after end";
    }
    return "?";
}

std::string settingText(const std::optional<LineSetting>& setting) {
    if (!setting) return "an unreadable setting";
    const char* name = lineSettingName(*setting);
    // The name "custom" would not tell a reader what was wrong, so such settings are spelled out
    // with baud rate and parity.
    if (std::strcmp(name, "custom") != 0) return name;
    return std::to_string(setting->baud) + " baud " + parityName(setting->parity);
}

std::string millisText(DeviceTime::Duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", std::chrono::duration<double, std::milli>(d).count());
    return text;
}

// Time the bytes occupy the line: 21 bytes of 11 bits at 115200 baud take 231 / 115200 s, about
// 2.005 ms. An unknown setting or a zero baud rate counts as no time, which leaves judge with the
// state's delay alone and avoids a division by zero.
DeviceTime::Duration wireTime(std::size_t bytes, const std::optional<LineSetting>& setting) {
    if (!setting || setting->baud == 0) return DeviceTime::Duration::zero();
    const double seconds = double(bytes) * setting->bitsPerCharacter() / setting->baud;
    return std::chrono::duration_cast<DeviceTime::Duration>(std::chrono::duration<double>(seconds));
}

// The length must match exactly, so END with a trailing zero byte fails; comparing it first also
// keeps memcmp inside the packet.
bool textIs(const std::vector<std::uint8_t>& bytes, const char* text) {
    const std::size_t n = std::strlen(text);
    return bytes.size() == n && std::memcmp(bytes.data(), text, n) == 0;
}

// True for an empty packet too.
bool allBytesAre(const std::vector<std::uint8_t>& bytes, std::uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

// Empty reasons are skipped, so the result of a check can be passed in without testing it first.
void addReason(std::string& reasons, const std::string& reason) {
    if (reason.empty()) return;
    if (!reasons.empty()) reasons += "; ";
    reasons += reason;
}

}  // namespace

// Takes packets in order of arrival, one call each. judge compares the packet with previous_ and
// fills in the record's gaps, so previous_ is replaced only after it has run.
PacketRecord DeviceSession::accept(const ReceivedPacket& packet) {
    PacketRecord record;
    record.index = verdict_.packets;
    record.kind = packet.kind;
    record.at = packet.firstByteAt;
    record.setting = packet.setting;
    record.length = packet.length();
    record.rejection = judge(packet, record);

    ++verdict_.packets;
    if (!record.accepted()) {
        ++verdict_.rejectedCount;
        // The list is capped while rejectedCount goes on counting, so the two can differ.
        if (verdict_.rejected.size() < kListedRejections) verdict_.rejected.push_back(record);
    }
    // A packet seen late makes its own gap look long by that much, less what
    // the packet before it was seen late: known only to be no more than
    // `lateSighting_` when nothing measured it. The sender's own slowness only
    // adds to the estimate, which errs towards forgiving.
    DeviceTime::Duration seenLate = lateSighting_;
    if (record.gap && record.requiredGap) {
        // judge sets a gap only when previous_ has a value, so it can be read here. If the
        // previous packet's own gap was measured, nothing is added for it.
        const DeviceTime::Duration before = previous_->gapMeasured ? DeviceTime::Duration::zero() : previous_->seenLate;
        // With a gap of 12 ms where 10 ms was required, and the previous gap measured, this packet
        // counts as seen 2 ms late. The next one may then come 2 ms short. A gap below the
        // requirement gives zero, not a negative allowance.
        seenLate = std::max(*record.gap - *record.requiredGap + before, DeviceTime::Duration::zero());
    }
    // Rejected packets are remembered as well, so the next gap runs from the last packet that
    // came, whatever its verdict.
    previous_ = Previous{packet.firstByteAt, packet.length(), packet.setting, seenLate, record.gap.has_value()};
    return record;
}

// Works on a copy and fills in the sections at the time of the call, so it can be asked for while
// packets are still coming.
DeviceVerdict DeviceSession::verdict() const {
    DeviceVerdict verdict = verdict_;
    verdict.sections = sections_.sections();
    return verdict;
}

// Returns every reason found against the packet, joined, or an empty string. Unknown bytes and
// kinds out of order return early and leave expect_ alone, so the session goes on waiting for the
// same packet.
std::string DeviceSession::judge(const ReceivedPacket& packet, PacketRecord& record) {
    if (packet.kind == PacketKind::Unknown) return "bytes that begin no packet";
    const auto next = transition(expect_, packet.kind);
    if (!next) {
        if (expect_ == Expect::Nothing) return "after end";
        return std::string("unexpected ") + packetKindName(packet.kind) + ", expecting " + expectName(expect_);
    }
    // The first packet other than a test code fixes the path, since it moves expect_ away from
    // Anything.
    if (expect_ == Expect::Anything && packet.kind != PacketKind::TestCode) {
        verdict_.path = packet.kind == PacketKind::Erase   ? DevicePath::Boot
                        : packet.kind == PacketKind::Break ? DevicePath::Entry
                                                           : DevicePath::Plain;
    }
    // Advanced before the remaining checks: a packet of the right kind with, say, a bad CRC is
    // rejected, yet the packets after it are still judged in their proper place.
    expect_ = next->next;
    // Set even if this End is rejected below; verdict_.endReceived is set only when it passes.
    if (expect_ == Expect::Nothing) endArrived_ = true;

    std::string reasons;
    if (packet.truncated) {
        addReason(reasons, "truncated: " + std::to_string(packet.bytes.size()) + " of " +
                               std::to_string(packet.expectedLength) + " bytes");
    }
    if (packet.settingChanged) addReason(reasons, "line setting changed inside the packet");
    // An unreadable setting is an empty optional, which equals no setting and so is reported here.
    if (packet.setting != next->setting) {
        addReason(reasons, "came under " + settingText(packet.setting) + ", not " + lineSettingName(next->setting));
    }
    // previous_ can exist at the start of a download, after test codes for instance, so the flag
    // is needed as well.
    if (previous_ && !next->firstOfDownload) {
        const DeviceTime::Duration gap = packet.firstByteAt - previous_->at;
        // The gap runs from first byte to first byte, so it includes the previous packet's time on
        // the wire. If that took 2 ms and the state's delay is 10 ms, 12 ms are required.
        const DeviceTime::Duration required =
            wireTime(previous_->length, previous_->setting) + DelayBeforeState(next->delayState);
        record.gap = gap;
        record.requiredGap = required;
        // Bytes the device noticed late make the gap before them look long and
        // the gap after them look short by the same amount. So a short gap is
        // forgiven by as much as the previous packet may have been seen late.
        if (gap + previous_->seenLate + gapTolerance_ < required) {
            addReason(reasons, "gap " + millisText(gap) + " shorter than " + millisText(required));
        }
    }
    // A truncated packet already has its reason; checking its contents would only add failures
    // that follow from the missing bytes.
    if (!packet.truncated) addReason(reasons, checkContents(packet));
    // Contents are kept only when nothing else was wrong, so a rejected packet leaves no product
    // type, size or data behind. takeContents can still refuse, and its reason becomes the
    // rejection.
    if (reasons.empty()) reasons = takeContents(packet);
    return reasons;
}

// The bytes themselves: checksums, fixed texts and counts.
std::string DeviceSession::checkContents(const ReceivedPacket& packet) {
    const auto& b = packet.bytes;
    if (hasCrc16(packet.kind)) {
        // Keeps b.size() - 2 from wrapping below zero and leaves at least one byte for the
        // checksum to cover.
        if (b.size() < 3) return "too short for a CRC-16";
        const std::uint16_t crc = Crc16Modbus(b.data(), b.size() - 2);
        // The checksum covers all but the last two bytes and is sent low byte first: 0x1234
        // arrives as 34 12.
        if ((crc & 0xFF) != b[b.size() - 2] || (crc >> 8) != b[b.size() - 1]) return "bad CRC-16";
    }
    switch (packet.kind) {
        case PacketKind::Erase: return textIs(b, "ERASEALL") ? "" : "not ERASEALL";
        case PacketKind::Reset: return textIs(b, "RESET") ? "" : "not RESET";
        case PacketKind::Start: return textIs(b, "TRATS") ? "" : "not TRATS";
        case PacketKind::End: return textIs(b, "END") ? "" : "not END";
        case PacketKind::SignatureAndProduct:
            // Five bytes of text and the 16 bytes that takeProduct later reads from offset 5.
            return b.size() == 21 && std::memcmp(b.data(), "ZEPRA", 5) == 0 ? "" : "not ZEPRA and a product type";
        case PacketKind::SignatureBlock: {
            // Byte 7 carries whatever the sender's buffer held: any value is taken.
            const bool ok = b.size() == kSignatureBlockSize && std::memcmp(b.data(), "ZEPRA  ", 7) == 0 &&
                            std::all_of(b.begin() + 8, b.end(), [](std::uint8_t x) { return x == 0; });
            return ok ? "" : "malformed signature block";
        }
        case PacketKind::NullFrame: return allBytesAre(b, kNullFrameByte) ? "" : "null frame with bytes other than 0x00";
        case PacketKind::EntryFrame: return allBytesAre(b, kEntryFrameByte) ? "" : "entry frame with bytes other than 0xFB";
        case PacketKind::BootBlock:
        case PacketKind::DataBlock:
            if (packet.expectedLength == 0 || packet.bytes.size() != packet.expectedLength) {
                return "block count above " + std::to_string(kMaxBlockData);
            }
            return "";
        default: return "";
    }
}

// Keeps what an accepted packet carries; a reason when its contents do not
// fit what came before.
std::string DeviceSession::takeContents(const ReceivedPacket& packet) {
    const auto& b = packet.bytes;
    // The cases read at fixed offsets without checking lengths, so only complete packets that
    // passed checkContents may come here.
    switch (packet.kind) {
        case PacketKind::BootIdentify:
        case PacketKind::Identify: return takeProduct(b.data() + 1);
        case PacketKind::SignatureAndProduct: return takeProduct(b.data() + 5);
        case PacketKind::BootSize: verdict_.bootLength = readLe32(b.data() + 1); return "";
        case PacketKind::Size: verdict_.downloadTotal = readLe32(b.data() + 1); return "";
        case PacketKind::BootBlock: {
            const std::uint32_t address = readLe32(b.data() + 1);
            const std::size_t count = b.size() - kBlockOverhead;
            const std::uint64_t received = verdict_.boot.size();
            // Boot blocks must follow each other without holes, repeats or reordering: the address
            // has to be the load address plus the bytes kept so far.
            const std::uint64_t expectedAddress = kBootLoadAddress + received;
            // Subtracting the smaller of the two keeps the unsigned result from wrapping; without
            // an accepted boot size, nothing is left to receive.
            const std::uint64_t left = verdict_.bootLength.value_or(0) - std::min<std::uint64_t>(received, verdict_.bootLength.value_or(0));
            // Each block must be full except the last. If the limit were 256, a boot length of 600
            // would need blocks of 256, 256 and 88 bytes.
            const std::uint64_t expectedCount = std::min<std::uint64_t>(kMaxBlockData, left);
            if (address != expectedAddress) return "boot block at the wrong address";
            // Once all bytes have come the expected count is 0, which an empty block would match,
            // so zero is refused separately.
            if (count != expectedCount || count == 0) {
                return "boot block of " + std::to_string(count) + " bytes, expected " + std::to_string(expectedCount);
            }
            if (bootBlocks_ == kMaxCarriedBlocks) return "more boot blocks than a download can carry";
            ++bootBlocks_;
            verdict_.boot.insert(verdict_.boot.end(), b.begin() + 7, b.begin() + 7 + long(count));
            return "";
        }
        case PacketKind::Reset:
            // The accepted blocks must add up to the announced length; a rejected boot block
            // therefore makes the reset fail too.
            if (verdict_.boot.size() != verdict_.bootLength.value_or(0)) {
                return "reset after " + std::to_string(verdict_.boot.size()) + " of " +
                       std::to_string(verdict_.bootLength.value_or(0)) + " boot bytes";
            }
            return "";
        case PacketKind::DataBlock:
            // Unlike boot blocks, data blocks are taken at whatever address they name; only their
            // number is limited here.
            if (dataBlocks_ == kMaxCarriedBlocks) return "more data blocks than a download can carry";
            ++dataBlocks_;
            sections_.add(readLe32(b.data() + 1), b.data() + 7, b.size() - kBlockOverhead);
            return "";
        case PacketKind::End: verdict_.endReceived = true; return "";
        case PacketKind::TestCode: ++verdict_.testCodes; return "";
        default: return "";
    }
}

// The caller must supply 16 readable bytes. The first product type accepted is kept, and each
// later announcement in the session has to match it byte for byte. A mismatch rejects that packet
// but does not replace the stored type.
std::string DeviceSession::takeProduct(const std::uint8_t* productType) {
    std::array<std::uint8_t, 16> product{};
    std::copy(productType, productType + 16, product.begin());
    if (!verdict_.productType) {
        verdict_.productType = product;
        return "";
    }
    return *verdict_.productType == product ? "" : "product type differs from the one announced before";
}

}  // namespace tavrin::device
