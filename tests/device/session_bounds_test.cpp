// SPDX-License-Identifier: MIT
// Whatever arrives on the line, the session holds no more than one download
// can bring: garbage is judged and counted but only its first rejections are
// listed, and blocks beyond the largest download are refused.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/device_session.h"
#include "device/download_capacity.h"
#include "device/packet_framer.h"
#include "device/expected_delays.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "support/wire_script.h"

namespace tavrin::device {
namespace {

using namespace scripts;

// One kind of garbage: chunks filled with a single byte value. The test divides the bytes sent by
// packetLength to get the packet count it expects, so the length must match how the framer splits
// that fill.
struct GarbageCase {
    const char* name;
    std::uint8_t fill;
    std::size_t packetLength;  // what each run of the fill frames as
};

TEST(SessionBounds, MegabytesOfGarbageAreAllCountedButOnlyTheFirstRejectionsListed) {
    constexpr std::size_t kChunks = 500;  // 2 MB in all
    const std::vector<GarbageCase> cases = {
        {"0x00: a break each", 0x00, 1},
        {"R: a reset each", 'R', 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSession session;
        PacketFramer framer;
        std::vector<ReceivedPacket> received;
        // 4000 bytes give 4000 one-byte packets or 800 five-byte ones, so no packet straddles two
        // chunks and the division below leaves no remainder.
        const std::vector<std::uint8_t> chunk(4000, c.fill);  // a multiple of every packet length
        std::size_t records = 0;
        std::size_t rejected = 0;
        for (std::size_t n = 0; n < kChunks; ++n) {
            framer.feed(DeviceTime::TimePoint{}, S115O, chunk.data(), chunk.size(), received);
            for (const ReceivedPacket& p : received) {
                const PacketRecord r = session.accept(p);
                // Indexes start at 0 and rise by one per accepted call, rejected packets included;
                // hence the comparison before the increment.
                EXPECT_EQ(r.index, records);
                ++records;
                // Counted here from the returned records, independently of the session's own
                // total, which is compared with the same figure further down.
                rejected += r.accepted() ? 0 : 1;
            }
            // Emptied so that the next pass hands the session only what its own chunk framed.
            received.clear();
        }
        // 2,000,000 bytes make 2,000,000 packets of 0x00, or 400,000 of 'R'.
        const std::size_t packets = kChunks * chunk.size() / c.packetLength;
        EXPECT_EQ(records, packets);
        EXPECT_EQ(rejected, packets);

        const DeviceVerdict v = session.verdict();
        EXPECT_EQ(v.packets, packets);
        EXPECT_EQ(v.rejectedCount, packets);
        EXPECT_FALSE(v.allValid());
        // Stops here on a wrong size. The loop then shows that the list holds the earliest
        // rejections in order, not the latest ones: entry i must carry index i.
        ASSERT_EQ(v.rejected.size(), kListedRejections);
        for (std::size_t i = 0; i < v.rejected.size(); ++i) EXPECT_EQ(v.rejected[i].index, i);

        const std::string text = DescribeVerdict(v, nullptr);
        EXPECT_NE(text.find("INVALID: " + std::to_string(packets) + " packet(s) rejected"), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(packets - kListedRejections) + " more packet(s) not listed"), std::string::npos)
            << text;
        // The report's length must not grow with the number of rejections, which is at least
        // 400,000 here.
        EXPECT_LT(text.size(), 4096u);
    }
}

// Each packet goes through the framer into the session as soon as it is made:
// a stream as long as the largest download needs no memory of its own.
class LiveStream {
public:
    // Only a reference is kept, so the session must outlive the stream.
    explicit LiveStream(DeviceSession& session) : session_(session) {}

    // Schedules one packet after the given delay, frames it and returns the session's record of
    // it. The bytes must frame as exactly one packet; if none came out, the expectation fails and
    // a default record is returned.
    PacketRecord send(DeviceTime::Duration delay, LineSetting setting, std::vector<std::uint8_t> bytes) {
        script_.send(std::chrono::duration_cast<std::chrono::microseconds>(delay), setting, std::move(bytes));
        // Refers into the script's own list, so it must not be used after the erase below.
        const WirePacket& p = script_.packets.back();
        framer_.feed(p.at, p.setting, p.bytes.data(), p.bytes.size(), received_);
        EXPECT_EQ(received_.size(), 1u);
        PacketRecord last;
        for (const ReceivedPacket& r : received_) last = session_.accept(r);
        received_.clear();
        // Drops everything but the newest packet, so the script stays at one entry between calls
        // however many blocks are sent.
        script_.packets.erase(script_.packets.begin(), script_.packets.end() - 1);
        return last;
    }

private:
    DeviceSession& session_;
    WireScript script_;
    PacketFramer framer_;
    std::vector<ReceivedPacket> received_;
};

template <typename Build>
std::vector<std::uint8_t> packet(Build build) {
    // The builder writes into a buffer of full size and returns the length used, to which the
    // vector is then cut.
    std::vector<std::uint8_t> b(kPacketBufferSize);
    b.resize(build(b.data()));
    return b;
}

// One way to fill a session to its limit. The test calls block with 0 to kMaxCarriedBlocks
// inclusive, and only the last call may be refused, with reason in its rejection text.
struct CapCase {
    const char* name;
    std::function<void(LiveStream&)> open;                  // the packets before the blocks
    std::function<PacketRecord(LiveStream&, std::size_t)> block;  // block i, on time
    std::function<std::size_t(const DeviceVerdict&)> blocksHeld;
    const char* reason;
};

TEST(SessionBounds, BlocksBeyondTheLargestDownloadAreRefusedAndNotKept) {
    // Static, so the lambdas below can use it without a capture. The 11 bytes after the name are
    // zero.
    static const Byte product[16] = {'P', 'L', 'A', 'I', 'N'};
    const std::vector<std::uint8_t> kib = PatternBytes(kMaxBlockData, 3);
    const std::vector<CapCase> cases = {
        {"one-byte data blocks to ever new addresses",
         [](LiveStream& s) {
             s.send(DelayBeforeState(state::kSignature), S115O, packet([](Byte* o) { return BuildSignatureAndProduct(o, product); }));
             s.send(DelayBeforeState(state::kSignatureBlock), S115O, packet([](Byte* o) { return BuildSignatureBlock(o, product[2]); }));
             s.send(DelayBeforeState(state::kIdentify), S115O, packet([](Byte* o) { return BuildIdentify(o, product); }));
             s.send(DelayBeforeState(state::kSize), S115O, packet([](Byte* o) { return BuildSize(o, 1); }));
             s.send(DelayBeforeState(state::kStart), S115O, packet(BuildStart));
         },
         [](LiveStream& s, std::size_t i) {
             const Byte data = Byte(i);
             // Addresses lie 16 apart, 0x08000000 then 0x08000010, so one-byte blocks never adjoin
             // and the number of sections held equals the number of blocks.
             const auto address = std::uint32_t(0x08000000 + 16 * i);
             return s.send(DelayBeforeState(i == 0 ? state::kFirstBlock : state::kFirstBlock + 1), S115O,
                           packet([&](Byte* o) { return BuildDataBlock(o, address, &data, 1); }));
         },
         [](const DeviceVerdict& v) { return v.sections.size(); }, "more data blocks than a download can carry"},
        {"full boot blocks for a boot size announced past the largest download",
         [](LiveStream& s) {
             s.send(DelayBeforeState(state::kBootErase), S115O, packet(BuildErase));
             s.send(DelayBeforeState(state::kBootIdentify), S115O, packet([](Byte* o) { return BuildBootIdentify(o, product); }));
             // The announced size has room for one full block beyond the limit, so the extra block
             // is refused for the limit and not for overrunning the announcement.
             s.send(DelayBeforeState(state::kBootSize), S115O,
                    packet([](Byte* o) { return BuildBootSize(o, std::uint32_t(kMaxCarriedBytes + kMaxBlockData)); }));
         },
         [&kib](LiveStream& s, std::size_t i) {
             // Each block starts where the one before it ended, and all are full, so the boot
             // bytes held divided by kMaxBlockData give the block count.
             const auto address = std::uint32_t(kBootLoadAddress + kMaxBlockData * i);
             return s.send(DelayBeforeState(state::kBootBlocks), S115O, packet([&](Byte* o) {
                               return BuildBootBlock(o, address, kib.data(), std::uint16_t(kib.size()));
                           }));
         },
         [](const DeviceVerdict& v) { return v.boot.size() / kMaxBlockData; }, "more boot blocks than a download can carry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSession session;
        LiveStream stream(session);
        c.open(stream);
        for (std::size_t i = 0; i < kMaxCarriedBlocks; ++i) {
            const PacketRecord r = c.block(stream, i);
            ASSERT_TRUE(r.accepted()) << "block " << i << ": " << r.rejection;
        }
        // Indexes start at 0, so this is block number kMaxCarriedBlocks + 1, the first one too
        // many.
        const PacketRecord beyond = c.block(stream, kMaxCarriedBlocks);
        EXPECT_NE(beyond.rejection.find(c.reason), std::string::npos) << beyond.rejection;
        const DeviceVerdict v = session.verdict();
        // Exactly one rejection also proves that the opening packets, whose records are not looked
        // at, were accepted.
        EXPECT_EQ(v.rejectedCount, 1u);
        EXPECT_EQ(c.blocksHeld(v), kMaxCarriedBlocks);
    }
}

}  // namespace
}  // namespace tavrin::device
