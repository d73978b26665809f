// SPDX-License-Identifier: MIT
#include "support/wire_script.h"

#include <algorithm>

#include "device/packet_framer.h"
#include "device/expected_delays.h"
#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "image/crc32.h"
#include "image/image_header.h"
#include "image/product_family.h"

namespace tavrin::device::scripts {
namespace {

using std::chrono::milliseconds;

// Makes image files and packet streams in memory and replays the streams against a session.
// MakeImage lays out a file whose header and section table DownloadScript reads back to decide
// which packets a download needs. Each packet goes through WireScript::send, which turns a delay
// into an absolute time, so a script must be built in wire order. Play then runs the finished list
// through a framer and hands the results to the session; no real time passes.
std::vector<std::uint8_t> built(std::size_t (*build)(Byte*)) {
    std::vector<std::uint8_t> b(kPacketBufferSize);
    b.resize(build(b.data()));
    return b;
}

template <typename F>
std::vector<std::uint8_t> builtWith(F build) {
    std::vector<std::uint8_t> b(kPacketBufferSize);
    b.resize(build(b.data()));
    return b;
}

// Seconds on the wire are bytes times bits per character over baud: 20 bytes of 10 bits at 20000
// baud take 10 ms. The sum is done in double, so the fraction survives until the final cast to the
// clock's unit.
Clock::Duration wireTime(const WirePacket& p) {
    return std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(double(p.bytes.size()) * p.setting.bitsPerCharacter() / p.setting.baud));
}

}  // namespace

std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> b(count);
    // i * 7 alone repeats every 256 bytes; the i >> 8 term shifts each run of 256, so data taken
    // from a wrong block offset shows. With seed 1, byte 0 is 1 and byte 256 is 2.
    for (std::size_t i = 0; i < count; ++i) b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

std::vector<std::uint8_t> MakeImage(const std::string& product, const std::optional<std::vector<std::uint8_t>>& boot,
                                    const std::vector<TestSection>& sections) {
    std::vector<std::uint8_t> file(kHeaderSize, 0);
    // A longer product is cut at 16 bytes; a shorter one leaves the zeros the file was filled
    // with.
    std::copy_n(product.begin(), std::min<std::size_t>(16, product.size()), file.begin() + kProductTypeOffset);
    std::vector<TestSection> entries;
    // The boot section must be entry 0, because DownloadScript reads it with section(0) and starts
    // the data sections at 1.
    if (boot) entries.push_back({kBootMarker, *boot});
    entries.insert(entries.end(), sections.begin(), sections.end());
    writeLe32(&file[12], std::uint32_t(entries.size()));
    // Data starts after the full header, however few table entries are used. Sections follow
    // without gaps: after one of 100 bytes, the next lies at kHeaderSize + 100.
    std::uint32_t offset = std::uint32_t(kHeaderSize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint8_t* e = &file[kFixedHeaderSize + kSectionEntrySize * i];
        writeLe32(e, offset);
        writeLe32(e + 4, entries[i].address);
        writeLe32(e + 8, std::uint32_t(entries[i].bytes.size()));
        offset += std::uint32_t(entries[i].bytes.size());
    }
    for (const TestSection& s : entries) file.insert(file.end(), s.bytes.begin(), s.bytes.end());
    // Length and CRC come last, since both cover the section table as well as the data.
    writeLe32(&file[0], std::uint32_t(file.size() - kFixedHeaderSize));
    writeLe32(&file[4], Crc32(0, file.data() + kFixedHeaderSize, file.size() - kFixedHeaderSize));
    return file;
}

WireScript& WireScript::send(std::chrono::microseconds delay, LineSetting setting, std::vector<std::uint8_t> bytes) {
    Clock::TimePoint at{};
    // The delay counts from the end of the previous packet, not from its start. The first packet
    // has nothing before it: it goes out at time zero and its delay is not used.
    if (!packets.empty()) at = packets.back().at + wireTime(packets.back()) + delay;
    packets.push_back({at, setting, std::move(bytes)});
    return *this;
}

WireScript DownloadScript(const std::vector<std::uint8_t>& image) {
    ImageHeader header;
    // The image must hold at least kHeaderSize bytes.
    std::copy_n(image.begin(), kHeaderSize, header.bytes.begin());
    const Byte* product = header.productType();
    auto delay = [](std::int32_t s) { return std::chrono::duration_cast<std::chrono::microseconds>(DelayBeforeState(s)); };
    WireScript w;
    if (header.hasBootSection()) {
        const SectionEntry boot = header.section(0);
        w.send(delay(state::kBootErase), S115O, built(BuildErase));
        w.send(delay(state::kBootIdentify), S115O, builtWith([&](Byte* o) { return BuildBootIdentify(o, product); }));
        w.send(delay(state::kBootSize), S115O, builtWith([&](Byte* o) { return BuildBootSize(o, boot.length); }));
        // A boot section of 2500 bytes goes out as 1024, 1024 and 452; an empty one sends no
        // block. Addresses count from kBootLoadAddress, as the entry's own address field holds the
        // boot marker in images from MakeImage.
        for (std::uint32_t sent = 0; sent < boot.length;) {
            const auto n = std::uint16_t(std::min<std::uint32_t>(1024, boot.length - sent));
            w.send(delay(state::kBootBlocks), S115O, builtWith([&](Byte* o) {
                return BuildBootBlock(o, kBootLoadAddress + sent, &image[boot.fileOffset + sent], n);
            }));
            sent += n;
        }
        w.send(delay(state::kBootBlocks), S115O, built(BuildReset));
        w.send(delay(state::kBootBreak), S20O, built(BuildBreak));
        w.send(delay(state::kBootNullFrame), S250O, built(BuildNullFrame));
        w.send(delay(state::kBootBackTo20k), S20O, built(BuildBreak));
        w.send(delay(state::kEntryFrame), S250N, built(BuildEntryFrame));
    } else if (ProductFamily(product)) {
        w.send(delay(state::kEntryBreak), S100E, built(BuildBreak));
        w.send(delay(state::kEntryFrame), S250N, built(BuildEntryFrame));
    }
    w.send(delay(state::kSignature), S115O, builtWith([&](Byte* o) { return BuildSignatureAndProduct(o, product); }));
    w.send(delay(state::kSignatureBlock), S115O, builtWith([&](Byte* o) { return BuildSignatureBlock(o, product[2]); }));
    w.send(delay(state::kIdentify), S115O, builtWith([&](Byte* o) { return BuildIdentify(o, product); }));
    const std::uint32_t bootLength = header.hasBootSection() ? header.section(0).length : 0;
    // The boot bytes were announced by the boot size packet, so they are taken off here.
    w.send(delay(state::kSize), S115O, builtWith([&](Byte* o) { return BuildSize(o, header.payloadLength() - bootLength); }));
    w.send(delay(state::kStart), S115O, built(BuildStart));
    // The state goes up by one per block and is not reset between sections. Sections of 1500 and
    // 700 bytes make three blocks, so the end packet takes the delay of kFirstBlock + 3.
    std::int32_t s = state::kFirstBlock;
    const std::uint32_t first = header.hasBootSection() ? 1 : 0;
    for (std::uint32_t i = first; i < header.sectionCount(); ++i) {
        const SectionEntry e = header.section(i);
        // An empty first data section is skipped, but a later empty one still sends one block of
        // length 0, because the loop below tests its condition last.
        if (e.length == 0 && i == first) continue;
        std::uint32_t sent = 0;
        do {
            const auto n = std::uint16_t(std::min<std::uint32_t>(1024, e.length - sent));
            // Pointer arithmetic rather than image[...]: an empty section at the end of the file
            // points one past the last byte, which may not be indexed.
            w.send(delay(s++), S115O, builtWith([&](Byte* o) {
                return BuildDataBlock(o, e.address + sent, image.data() + e.fileOffset + sent, n);
            }));
            sent += n;
        } while (sent < e.length);
    }
    w.send(delay(s), S115O, built(BuildEnd));
    return w;
}

std::vector<PacketRecord> Play(const std::vector<WirePacket>& packets, DeviceSession& session) {
    PacketFramer framer;
    std::vector<ReceivedPacket> received;
    for (const WirePacket& p : packets) framer.feed(p.at, p.setting, p.bytes.data(), p.bytes.size(), received);
    // Flushed before the session sees anything, so that packets still held in the framer are
    // included.
    framer.flush(received);
    std::vector<PacketRecord> records;
    for (const ReceivedPacket& r : received) records.push_back(session.accept(r));
    return records;
}

}  // namespace tavrin::device::scripts
