// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/download_capacity.h"
#include "device/packet_framer.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"

namespace tavrin::device {
namespace {

using std::chrono::milliseconds;

// Checks how a serial byte stream is cut into packets, on two levels. FrameOf is asked what a
// packet's first bytes and the line setting say about its kind and length. A PacketFramer is then
// fed chunks with arrival times the tests make up, so nothing here sleeps. Finished packets are
// appended to the fixture's vector, which the tests read afterwards. A packet closes when it
// reaches its length or when the line has been silent too long, noticed by idle or by the next
// feed.
std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

struct FramingCase {
    const char* name;
    std::vector<std::uint8_t> firstBytes;
    // The bytes alone do not decide: 0x00 is a one-byte break at S20O and S100E but opens a
    // 513-byte null frame at S250O.
    LineSetting setting;
    PacketKind kind;
    std::size_t length;  // 0: needs more bytes
};

TEST(FrameOf, FirstBytesTellKindAndLength) {
    // Block lengths come from the little-endian count in bytes 5 and 6, plus 9: 0x00, 0x04 is 1024
    // and gives 1033, a count of 0 gives 9. A product name may share 15 bytes with the test code,
    // so only the 16th byte settles which of the two it is.
    const std::vector<FramingCase> cases = {
        {"break at 20000", {0x00}, S20O, PacketKind::Break, 1},
        {"break at 100000", {0x00}, S100E, PacketKind::Break, 1},
        {"0x00 at 250000 opens the null frame", {0x00}, S250O, PacketKind::NullFrame, 513},
        {"entry frame", {0xFB}, S250N, PacketKind::EntryFrame, 513},
        {"erase", text("ER"), S115O, PacketKind::Erase, 8},
        {"end", text("EN"), S115O, PacketKind::End, 3},
        {"E alone is not enough", text("E"), S115O, PacketKind::Erase, 0},
        {"reset", text("R"), S115O, PacketKind::Reset, 5},
        {"start", text("T"), S115O, PacketKind::Start, 5},
        {"signature block", text("ZEPRA  "), S115O, PacketKind::SignatureBlock, 100},
        {"signature and product", text("ZEPRA9T-100"), S115O, PacketKind::SignatureAndProduct, 21},
        {"test code needs all 16 bytes", text("ZEPRA COMM"), S115O, PacketKind::TestCode, 0},
        {"test code", text("ZEPRA COMM TEST "), S115O, PacketKind::TestCode, 16},
        {"product that starts like the test code", text("ZEPRA COMM TESTX"), S115O, PacketKind::SignatureAndProduct, 21},
        {"identify", {0x10}, S115O, PacketKind::Identify, 19},
        {"boot identify", {0x20}, S115O, PacketKind::BootIdentify, 19},
        {"size", {0x11}, S115O, PacketKind::Size, 7},
        {"boot size", {0x21}, S115O, PacketKind::BootSize, 7},
        {"block needs its count", {0x12, 0, 0, 0, 8}, S115O, PacketKind::DataBlock, 0},
        {"full data block", {0x12, 0, 0, 0, 8, 0x00, 0x04}, S115O, PacketKind::DataBlock, 1033},
        {"empty data block", {0x12, 0, 0, 0, 8, 0x00, 0x00}, S115O, PacketKind::DataBlock, 9},
        {"boot block of one byte", {0x22, 0, 0x40, 0, 8, 0x01, 0x00}, S115O, PacketKind::BootBlock, 10},
        {"count above 1024 runs to the silence", {0x12, 0, 0, 0, 8, 0x01, 0x04}, S115O, PacketKind::DataBlock, kOpenEnded},
        {"START is no packet", text("START"), S115O, PacketKind::Unknown, kOpenEnded},
        {"EXIT is no packet", text("EX"), S115O, PacketKind::Unknown, kOpenEnded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Framing f = FrameOf(c.firstBytes.data(), c.firstBytes.size(), c.setting);
        // The kind is checked even where the length is 0: a lone E already reports Erase, although
        // a following N would make it End.
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.length, c.length);
    }
}

class FramerTest : public ::testing::Test {
protected:
    DeviceTime::TimePoint at(int ms) { return DeviceTime::TimePoint{} + milliseconds(ms); }
    void feed(int ms, LineSetting s, const std::vector<std::uint8_t>& b) { framer.feed(at(ms), s, b.data(), b.size(), out); }

    // The silence has to be longer than 10 ms: idle exactly 10 ms after the last byte leaves a
    // packet open.
    PacketFramer framer{milliseconds(10)};
    std::vector<ReceivedPacket> out;
};

TEST_F(FramerTest, BlockSplitOverReadsIsOnePacketAndTwoPacketsInOneReadAreTwo) {
    std::vector<std::uint8_t> block(kPacketBufferSize);
    std::vector<std::uint8_t> data(1024, 0x0A);
    // The builder's return value is the packet length, so the resize cuts off the spare buffer
    // that would otherwise be fed as further bytes.
    block.resize(BuildDataBlock(block.data(), 0x08010000, data.data(), 1024));
    // Five bytes stop just before the count, so the length is still unknown after this read; the
    // next read brings the count but only 600 of the 1033 bytes.
    feed(0, S115O, {block.begin(), block.begin() + 5});
    feed(1, S115O, {block.begin() + 5, block.begin() + 600});
    EXPECT_TRUE(out.empty());
    std::vector<std::uint8_t> rest(block.begin() + 600, block.end());
    const auto end = text("END");
    rest.insert(rest.end(), end.begin(), end.end());
    // This one read holds the block's last 433 bytes and all of END, so the framer has to go on
    // parsing after closing a packet.
    feed(2, S115O, rest);

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, PacketKind::DataBlock);
    EXPECT_EQ(out[0].bytes, block);
    EXPECT_EQ(out[0].firstByteAt, at(0));
    EXPECT_EQ(out[0].lastByteAt, at(2));
    EXPECT_FALSE(out[0].truncated);
    EXPECT_EQ(out[1].kind, PacketKind::End);
    EXPECT_EQ(out[1].firstByteAt, at(2));
    EXPECT_FALSE(framer.pending());
}

TEST_F(FramerTest, SilenceEndsAnIncompletePacketAsTruncated) {
    feed(0, S115O, text("ERASE"));
    framer.idle(at(10), out);  // not longer than the silence yet
    EXPECT_TRUE(out.empty());
    // No idle call comes between, so feed itself has to notice the gap before it appends.
    // Otherwise ERASE plus RES would fill the 8 bytes of an erase packet and hide the loss.
    feed(30, S115O, text("RESET"));  // bytes after a silence start a new packet

    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, PacketKind::Erase);
    EXPECT_TRUE(out[0].truncated);
    EXPECT_EQ(out[0].expectedLength, 8u);
    EXPECT_EQ(out[1].kind, PacketKind::Reset);
    EXPECT_FALSE(out[1].truncated);
}

TEST_F(FramerTest, UnknownBytesRunUntilSilenceWithoutCountingAsTruncated) {
    feed(0, S115O, text("STA"));
    // Only the start of a run is classified: a framer that looked again inside it would take the T
    // or R of START for a packet of its own.
    feed(1, S115O, text("RT"));
    framer.idle(at(20), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, PacketKind::Unknown);
    EXPECT_EQ(out[0].bytes, text("START"));
    EXPECT_FALSE(out[0].truncated);
}

// A sender that never pauses makes one packet of everything it sends: the
// framer keeps its start for the verdict and only counts the rest.
TEST_F(FramerTest, EndlessRunKeepsOnlyItsStartButCountsEveryByte) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> start;
        PacketKind kind;
    };
    const std::vector<Case> cases = {
        {"bytes that begin no packet", text("garbage"), PacketKind::Unknown},
        {"block whose count is above 1024", {0x12, 0, 0, 0, 8, 0x01, 0x04}, PacketKind::DataBlock},
    };
    constexpr std::size_t kChunk = 64 * 1024;
    constexpr int kChunks = 48;  // 3 MiB
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        std::vector<std::uint8_t> chunk(kChunk, 'x');
        std::copy(c.start.begin(), c.start.end(), chunk.begin());
        feed(0, S115O, chunk);
        // Puts the filler back, so the opening bytes occur once, at the very start of the run.
        std::fill(chunk.begin(), chunk.begin() + std::ptrdiff_t(c.start.size()), 'x');
        for (int i = 1; i < kChunks; ++i) feed(i, S115O, chunk);
        // The last chunk arrives at 47 ms and idle runs at 68 ms, which closes the run. The next
        // case needs that, as it reuses the framer and starts again at 0 ms.
        framer.idle(at(kChunks + 20), out);

        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].kind, c.kind);
        // All 48 * 65536 = 3145728 bytes are counted, while the stored bytes stop at
        // kKeptPacketBytes.
        EXPECT_EQ(out[0].length(), kChunk * kChunks);
        EXPECT_EQ(out[0].bytes.size(), kKeptPacketBytes);
        EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), out[0].bytes.begin()));
        // An open-ended packet has no length to fall short of, so silence is its normal end.
        EXPECT_FALSE(out[0].truncated);
    }
}

TEST_F(FramerTest, SettingChangeInsideAPacketIsMarked) {
    const std::vector<std::uint8_t> frame(513, 0xFB);
    feed(0, S250N, {frame.begin(), frame.begin() + 100});
    feed(1, S250O, {frame.begin() + 100, frame.end()});
    ASSERT_EQ(out.size(), 1u);
    // The packet keeps the setting of its first bytes; the change after 100 bytes neither splits
    // it nor replaces that setting, it only raises the flag.
    EXPECT_EQ(out[0].setting, S250N);
    EXPECT_TRUE(out[0].settingChanged);
}

}  // namespace
}  // namespace tavrin::device
