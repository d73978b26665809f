// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "device/device_session.h"
#include "device/expected_firmware.h"
#include "device/packet_framer.h"
#include "protocol/crc16.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "support/wire_script.h"

namespace tavrin::device {
namespace {

using namespace scripts;
using std::chrono::milliseconds;

// The three ways into a download, each with the block-phase corners: an empty
// first section passed over, an empty section after a finished one sent as a
// block without data, and a section of exactly 1024 bytes.
std::vector<std::uint8_t> plainImage() {
    return MakeImage("PLAIN-100", std::nullopt,
                     {{0x08010000, {}}, {0x08010000, PatternBytes(1024, 1)}, {0x08020000, {}}, {0x08030000, PatternBytes(1500, 2)}});
}
std::vector<std::uint8_t> entryImage() { return MakeImage("K2 ENTRY", std::nullopt, {{0x08010000, PatternBytes(2049, 3)}}); }
std::vector<std::uint8_t> bootImage() {
    return MakeImage("9T BOOT", PatternBytes(2100, 4), {{0x08040000, PatternBytes(700, 5)}, {0x08050000, PatternBytes(10, 6)}});
}

double millis(DeviceTime::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class ImageFile {
public:
    explicit ImageFile(const std::vector<std::uint8_t>& bytes) {
        char name[] = "/tmp/device_session_test_XXXXXX";
        const int fd = mkstemp(name);
        ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~ImageFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string rejectionsOf(const DeviceVerdict& v) {
    std::string all;
    for (const auto& r : v.rejected) all += "#" + std::to_string(r.index) + " " + packetKindName(r.kind) + ": " + r.rejection + "\n";
    return all;
}

struct PathCase {
    const char* name;
    std::vector<std::uint8_t> image;
    DevicePath path;
};

TEST(DeviceSession, CorrectDownloadOnEachPathIsValidAndMatchesItsImage) {
    const std::vector<PathCase> cases = {
        {"plain", plainImage(), DevicePath::Plain},
        {"entry", entryImage(), DevicePath::Entry},
        {"boot", bootImage(), DevicePath::Boot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSession session;
        Play(DownloadScript(c.image).packets, session);
        const DeviceVerdict v = session.verdict();
        EXPECT_TRUE(v.allValid()) << rejectionsOf(v);
        EXPECT_TRUE(session.ended());
        EXPECT_EQ(v.path, c.path);

        ImageFile file(c.image);
        const ExpectedLoad expected = ReadExpectedFirmware(file.path());
        ASSERT_TRUE(expected.ok) << expected.reason;
        EXPECT_EQ(CompareWithExpected(v, expected.firmware), std::vector<std::string>{});
    }
}

TEST(DeviceSession, BlocksComeBackTogetherBySection) {
    DeviceSession session;
    Play(DownloadScript(plainImage()).packets, session);
    const DeviceVerdict v = session.verdict();
    // The empty first section sends nothing; the empty one after a finished
    // section arrives as a block without data.
    ASSERT_EQ(v.sections.size(), 3u);
    EXPECT_EQ(v.sections[0], (ReceivedSection{0x08010000, PatternBytes(1024, 1)}));
    EXPECT_EQ(v.sections[1], (ReceivedSection{0x08020000, {}}));
    EXPECT_EQ(v.sections[2], (ReceivedSection{0x08030000, PatternBytes(1500, 2)}));

    DeviceSession boot;
    Play(DownloadScript(bootImage()).packets, boot);
    EXPECT_EQ(boot.verdict().boot, PatternBytes(2100, 4));
    EXPECT_EQ(boot.verdict().bootLength, 2100u);
}

std::size_t indexOf(const std::vector<WirePacket>& p, PacketKind kind, int nth = 0) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (FrameOf(p[i].bytes.data(), p[i].bytes.size(), p[i].setting).kind == kind && nth-- == 0) return i;
    }
    ADD_FAILURE() << "no " << packetKindName(kind);
    return 0;
}

void recomputeCrc(std::vector<std::uint8_t>& b) {
    const std::uint16_t crc = Crc16Modbus(b.data(), b.size() - 2);
    b[b.size() - 2] = std::uint8_t(crc & 0xFF);
    b[b.size() - 1] = std::uint8_t(crc >> 8);
}

// Moves packet i and every later one by `by`.
void shiftFrom(std::vector<WirePacket>& p, std::size_t i, DeviceTime::Duration by) {
    for (; i < p.size(); ++i) p[i].at += by;
}

struct FaultCase {
    const char* name;
    std::vector<std::uint8_t> image;
    std::function<void(std::vector<WirePacket>&)> fault;
    PacketKind rejectedKind;
    const char* reason;  // part of the first rejection
};

TEST(DeviceSession, EachFaultIsRejectedWithItsReason) {
    using K = PacketKind;
    const std::vector<FaultCase> cases = {
        {"bit flip in a data block", plainImage(), [](auto& p) { p[indexOf(p, K::DataBlock)].bytes[100] ^= 0x04; },
         K::DataBlock, "bad CRC-16"},
        {"entry frame under S250O", entryImage(), [](auto& p) { p[indexOf(p, K::EntryFrame)].setting = S250O; },
         K::EntryFrame, "came under S250O, not S250N"},
        {"entry break under S115O", entryImage(), [](auto& p) { p[indexOf(p, K::Break)].setting = S115O; },
         K::Break, "came under S115O, not S100E"},
        {"boot break under S100E", bootImage(), [](auto& p) { p[indexOf(p, K::Break)].setting = S100E; },
         K::Break, "not S20O"},
        {"data block under S100E", plainImage(), [](auto& p) { p[indexOf(p, K::DataBlock, 1)].setting = S100E; },
         K::DataBlock, "not S115O"},
        {"first block 1 ms before its 20 s", plainImage(),
         [](auto& p) { shiftFrom(p, indexOf(p, K::DataBlock), -milliseconds(2)); }, K::DataBlock, "shorter than"},
        {"second break 2 ms early", bootImage(),
         [](auto& p) { shiftFrom(p, indexOf(p, K::Break, 1), -milliseconds(2)); }, K::Break, "shorter than"},
        {"end sent back to back with the last block", plainImage(),
         [](auto& p) { p.back().at = p[p.size() - 2].at; }, K::End, "shorter than"},
        {"identify before the signature block", plainImage(),
         [](auto& p) {
             const std::size_t i = indexOf(p, K::SignatureBlock);
             std::swap(p[i].bytes, p[i + 1].bytes);
         },
         K::Identify, "unexpected identify, expecting signature_block"},
        {"identify names another product", plainImage(),
         [](auto& p) {
             auto& b = p[indexOf(p, K::Identify)].bytes;
             b[1] = 'Q';
             recomputeCrc(b);
         },
         K::Identify, "product type differs"},
        {"reset before the last boot block", bootImage(),
         [](auto& p) { p.erase(p.begin() + std::ptrdiff_t(indexOf(p, K::BootBlock, 2))); }, K::Reset,
         "reset after 2048 of 2100 boot bytes"},
        {"boot block at the wrong address", bootImage(),
         [](auto& p) {
             auto& b = p[indexOf(p, K::BootBlock, 1)].bytes;
             b[2] ^= 0x01;
             recomputeCrc(b);
         },
         K::BootBlock, "wrong address"},
        {"START instead of TRATS", plainImage(),
         [](auto& p) {
             const std::string start = "START";
             p[indexOf(p, K::Start)].bytes.assign(start.begin(), start.end());
         },
         K::Unknown, "begin no packet"},
        {"block cut short", entryImage(), [](auto& p) { p[indexOf(p, K::DataBlock)].bytes.resize(500); }, K::DataBlock,
         "truncated: 500 of 1033 bytes"},
        {"null frame with one 0x01", bootImage(), [](auto& p) { p[indexOf(p, K::NullFrame)].bytes[300] = 1; },
         K::NullFrame, "bytes other than 0x00"},
        {"a packet after end", entryImage(),
         [](auto& p) {
             WirePacket extra = p.back();
             extra.at += milliseconds(500);
             p.push_back(extra);
         },
         K::End, "after end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packets = DownloadScript(c.image).packets;
        c.fault(packets);
        DeviceSession session;
        Play(packets, session);
        const DeviceVerdict v = session.verdict();
        ASSERT_FALSE(v.rejected.empty());
        EXPECT_EQ(v.rejected.front().kind, c.rejectedKind) << rejectionsOf(v);
        EXPECT_NE(v.rejected.front().rejection.find(c.reason), std::string::npos) << rejectionsOf(v);
    }
}

TEST(DeviceSession, GapIsMeasuredFromThePreviousPacketPlusItsWireTime) {
    // A full block takes 1033 * 11 / 115200 s = 98.64 ms on the wire, so the
    // next one may start no sooner than 198.64 ms after it began.
    const auto image = entryImage();
    auto packets = DownloadScript(image).packets;
    const std::size_t second = indexOf(packets, PacketKind::DataBlock, 1);
    const auto justInTime = packets[second].at - packets[second - 1].at;
    EXPECT_NEAR(millis(justInTime), 198.637, 0.001);

    DeviceSession onTime;
    Play(packets, onTime);
    EXPECT_TRUE(onTime.verdict().allValid()) << rejectionsOf(onTime.verdict());

    shiftFrom(packets, second, -milliseconds(90));  // at 108.64 ms: after the delay from its first byte, yet early
    DeviceSession early;
    const auto records = Play(packets, early);
    EXPECT_FALSE(records[second].accepted());
    ASSERT_TRUE(records[second].requiredGap.has_value());
    EXPECT_NEAR(millis(*records[second].requiredGap), 198.637, 0.001);
}

struct LateSightingCase {
    const char* name;
    DeviceTime::Duration nullFrameSeenLate;  // only the null frame moves
    DeviceTime::Duration secondBreakEarly;   // the break and all after it move
    bool breakAccepted;
};

TEST(DeviceSession, PacketSeenLateDoesNotMakeTheNextGapTooShortButAMissingDelayStillShows) {
    // On a busy machine the device may notice a packet's bytes late. The gap
    // before it then looks long and the one after it short by the same amount;
    // only the sender's own early packets are faults.
    const std::vector<LateSightingCase> cases = {
        {"on time", milliseconds(0), milliseconds(0), true},
        {"null frame seen 7 ms late", milliseconds(7), milliseconds(0), true},
        {"null frame seen 40 ms late", milliseconds(40), milliseconds(0), true},
        {"break 7 ms early, nothing seen late", milliseconds(0), milliseconds(7), false},
        {"null frame seen 40 ms late, break 20 ms early", milliseconds(40), milliseconds(20), false},
        {"null frame seen 7 ms late, break 13 ms early", milliseconds(7), milliseconds(13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packets = DownloadScript(bootImage()).packets;
        const std::size_t nullFrame = indexOf(packets, PacketKind::NullFrame);
        const std::size_t secondBreak = indexOf(packets, PacketKind::Break, 1);
        ASSERT_EQ(secondBreak, nullFrame + 1);
        packets[nullFrame].at += c.nullFrameSeenLate;
        shiftFrom(packets, secondBreak, -c.secondBreakEarly);

        DeviceSession session(milliseconds(5));
        const auto records = Play(packets, session);
        EXPECT_TRUE(records[nullFrame].accepted()) << records[nullFrame].rejection;
        EXPECT_EQ(records[secondBreak].accepted(), c.breakAccepted) << records[secondBreak].rejection;
        for (std::size_t i = secondBreak + 1; i < records.size(); ++i) {
            EXPECT_TRUE(records[i].accepted()) << "#" << i << " " << records[i].rejection;
        }
    }
}

struct FirstSightingCase {
    const char* name;
    std::vector<DeviceTime::Duration> seenLate;  // of the first packets, each alone
    std::size_t earlyPacket;                      // this one and all after it move...
    DeviceTime::Duration early;                   // ...this much earlier
    std::optional<std::size_t> firstRefused;
};

TEST(DeviceSession, ADownloadsFirstPacketMayHaveBeenSeenLateButASenderEarlyBeyondThatStillShows) {
    // Nothing before a download's first packet shows how late the device saw
    // it, nor, for the packet after it, how much of its gap that was.
    const std::vector<FirstSightingCase> cases = {
        {"on time", {}, 0, {}, {}},
        {"erase seen 20 ms late", {milliseconds(20)}, 0, {}, {}},
        {"erase and identify seen 20 ms late", {milliseconds(20), milliseconds(20)}, 0, {}, {}},
        {"identify 40 ms early", {}, 1, milliseconds(40), 1},
        {"size 40 ms early", {}, 2, milliseconds(40), 2},
        {"first boot block 10 ms early: that far in, the gaps are measured", {}, 3, milliseconds(10), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packets = DownloadScript(bootImage()).packets;
        ASSERT_EQ(FrameOf(packets[3].bytes.data(), packets[3].bytes.size(), packets[3].setting).kind,
                  PacketKind::BootBlock);
        for (std::size_t i = 0; i < c.seenLate.size(); ++i) packets[i].at += c.seenLate[i];
        if (c.early.count() != 0) shiftFrom(packets, c.earlyPacket, -c.early);

        DeviceSession session(milliseconds(5), milliseconds(25));
        const auto records = Play(packets, session);
        std::optional<std::size_t> firstRefused;
        for (std::size_t i = 0; i < records.size() && !firstRefused; ++i) {
            if (!records[i].accepted()) firstRefused = i;
        }
        EXPECT_EQ(firstRefused, c.firstRefused) << (firstRefused ? records[*firstRefused].rejection : "");
    }
}

TEST(DeviceSession, TestCodeAloneIsValid) {
    WireScript w;
    std::vector<std::uint8_t> code(16);
    BuildTestCode(code.data());
    w.send({}, S115O, code);
    DeviceSession session;
    Play(w.packets, session);
    const DeviceVerdict v = session.verdict();
    EXPECT_TRUE(v.allValid());
    EXPECT_EQ(v.testCodes, 1u);
    EXPECT_EQ(v.path, DevicePath::None);
    EXPECT_FALSE(session.ended());

    DeviceSession wrong;
    w.packets[0].setting = S100E;
    Play(w.packets, wrong);
    EXPECT_FALSE(wrong.verdict().allValid());
}

// A product made on a Chinese system reads as it was written; one that is no
// text at all stays escaped.
TEST(DeviceVerdict, ShowsTheProductDecodedOrEscaped) {
    const auto shown = [](const std::string& product) {
        DeviceVerdict v;
        v.productType.emplace();
        std::copy(product.begin(), product.end(), v.productType->begin());
        return DescribeVerdict(v, nullptr);
    };
    const std::string decoded = shown("K2 \xb2\xfa\xc6\xb7");
    EXPECT_NE(decoded.find("product: \"K2 \u4ea7\u54c1\""), std::string::npos) << decoded;
    const std::string escaped = shown("K2\x1b\xff");
    EXPECT_NE(escaped.find("product: \"K2\\x1B\\xFF\""), std::string::npos) << escaped;
}

TEST(ExpectedFirmware, DifferencesFromTheImageAreNamed) {
    DeviceSession session;
    Play(DownloadScript(plainImage()).packets, session);
    const DeviceVerdict v = session.verdict();

    auto changed = plainImage();
    changed[changed.size() - 1] ^= 0xFF;  // last byte of the last section
    ImageFile other(changed);
    const auto expected = ReadExpectedFirmware(other.path());
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(CompareWithExpected(v, expected.firmware), std::vector<std::string>{"section 3: differs at byte 1499"});

    ImageFile entry(entryImage());
    const auto differentImage = CompareWithExpected(v, ReadExpectedFirmware(entry.path()).firmware);
    EXPECT_GE(differentImage.size(), 3u);  // path, product, size and the sections all differ
    EXPECT_EQ(differentImage.front(), "came in on the plain path, expected entry");

    EXPECT_FALSE(ReadExpectedFirmware("/nonexistent/x.zpr").ok);
}

}  // namespace
}  // namespace tavrin::device
