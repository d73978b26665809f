// SPDX-License-Identifier: MIT
// Whole downloads in virtual time, packet by packet: the bytes, the line
// setting each packet goes out under, and the gap before it (measured from the
// end of the previous packet on the wire).

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>
#include <vector>

#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

using std::chrono::milliseconds;

struct Expected {
    int gapMs;
    LineSetting setting;
    Bytes bytes;
};

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Product(const std::string& s) {
    Bytes p(16, 0);
    std::copy(s.begin(), s.end(), p.begin());
    return p;
}
Bytes WithProduct(std::size_t (*build)(Byte*, const Byte*), const Bytes& product) {
    Byte out[kPacketBufferSize];
    return Bytes(out, out + build(out, product.data()));
}
Bytes WithValue(std::size_t (*build)(Byte*, std::uint32_t), std::uint32_t v) {
    Byte out[kPacketBufferSize];
    return Bytes(out, out + build(out, v));
}
Bytes Block(std::size_t (*build)(Byte*, std::uint32_t, const Byte*, std::uint16_t), std::uint32_t address,
            const Bytes& source, std::size_t from, std::size_t count) {
    Byte out[kPacketBufferSize];
    return Bytes(out, out + build(out, address, source.data() + from, std::uint16_t(count)));
}
Bytes SignatureBlock(const Bytes& product) {
    Bytes b = Ascii("ZEPRA  ");
    b.push_back(product[2]);
    b.resize(100, 0);
    return b;
}

// The main phase every path ends in, for an image of sections A (1500 bytes)
// and B (3 bytes) announced with `total` bytes.
std::vector<Expected> MainPhase(const Bytes& product, std::uint32_t total, const Bytes& a, const Bytes& b,
                                int firstGapMs) {
    Bytes signature = Ascii("ZEPRA");
    signature.insert(signature.end(), product.begin(), product.end());
    return {
        {firstGapMs, S115O, signature},
        {10000, S115O, SignatureBlock(product)},
        {1000, S115O, WithProduct(BuildIdentify, product)},
        {20, S115O, WithValue(BuildSize, total)},
        {20, S115O, Ascii("TRATS")},
        {20000, S115O, Block(BuildDataBlock, 0x08010000, a, 0, 1024)},
        {100, S115O, Block(BuildDataBlock, 0x08010000 + 1024, a, 1024, 476)},
        {100, S115O, Block(BuildDataBlock, 0x20000000, b, 0, 3)},
        {100, S115O, Ascii("END")},
    };
}

struct PathCase {
    const char* name;
    std::string product;
    bool boot;
    std::vector<std::string> statuses;  // before the main phase
};

std::vector<std::string> ProgressLog(const RecordingWindow& window) {
    std::vector<std::string> out;
    for (const auto& entry : window.log())
        if (entry.rfind("range", 0) == 0 || entry.rfind("position", 0) == 0) out.push_back(entry);
    return out;
}

class DownloadPaths : public ::testing::TestWithParam<PathCase> {};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DownloadPaths, SendsEveryPacketUnderItsSettingAfterItsDelay) {
    const PathCase& c = GetParam();
    const Bytes a = Pattern(1500, 3), b = Pattern(3, 9), boot = Pattern(1030, 5);
    TestImageSpec layout{c.product, std::nullopt, {{0x08010000, a}, {0x20000000, b}}};
    if (c.boot) layout.boot = boot;
    const Bytes imageBytes = BuildTestImage(layout);
    EngineRig rig(imageBytes);
    const Bytes product = Product(c.product);
    const std::uint32_t payload = Le32(imageBytes, 0);

    std::vector<Expected> expected;
    if (c.boot) {
        expected = {
            {100, S115O, Ascii("ERASEALL")},
            {5000, S115O, WithProduct(BuildBootIdentify, product)},
            {100, S115O, WithValue(BuildBootSize, 1030)},
            {100, S115O, Block(BuildBootBlock, 0x08004000, boot, 0, 1024)},
            {100, S115O, Block(BuildBootBlock, 0x08004000 + 1024, boot, 1024, 6)},
            {100, S115O, Ascii("RESET")},
            {1000, S20O, Bytes{0x00}},
            {100, S250O, Bytes(513, 0x00)},
            {100, S20O, Bytes{0x00}},  // 80006 reopens at 20000 and sends 50000's break
            {20, S250N, Bytes(513, 0xFB)},
        };
    } else if (c.product.rfind("VORTA M", 0) == 0) {
        expected = {{0, S100E, Bytes{0x00}}, {20, S250N, Bytes(513, 0xFB)}};
    }
    const auto main = MainPhase(product, c.boot ? payload - 1030 : payload, a, b, 100);
    expected.insert(expected.end(), main.begin(), main.end());

    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);

    const auto writes = rig.port.writes();
    ASSERT_EQ(writes.size(), expected.size());
    Clock::TimePoint previousEnd{};  // the download starts at virtual time 0
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        EXPECT_EQ(writes[i].setting, expected[i].setting);
        EXPECT_EQ(writes[i].bytes, expected[i].bytes);
        EXPECT_EQ(writes[i].time - previousEnd, milliseconds(expected[i].gapMs));
        previousEnd = writes[i].time + WireTime(writes[i]);
    }
    // 60000 waits 10 s for the device, 60001 another 100 ms, then completes.
    EXPECT_EQ(rig.time.now() - previousEnd, milliseconds(10100));

    // The status names the section current when the step began: the step
    // that moves on to B still says 1/2. With a boot section, entry 0 is not
    // counted.
    std::vector<std::string> statuses = c.statuses;
    for (const char* s : {"PD...", "Start...", "Downloading... 1/2", "Downloading... 1/2", "Downloading... 1/2",
                          "Downloading... 2/2", "Waitting for Reset...", "Download Complete!"})
        statuses.push_back(s);
    EXPECT_EQ(rig.window.statusTexts(), statuses);

    // The bar shows the boot blocks first, then the main phase from 0.
    std::vector<std::string> progress;
    if (c.boot) progress = {"range 1030", "position 0", "position 1024", "position 1030"};
    for (const std::string& s : {"range " + std::to_string(c.boot ? payload - 1030 : payload), std::string("position 0"),
                                std::string("position 1024"), std::string("position 1500"), std::string("position 1503")})
        progress.push_back(s);
    EXPECT_EQ(ProgressLog(rig.window), progress);

    EXPECT_TRUE(rig.window.idle());
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.window.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, DownloadPaths,
    ::testing::Values(PathCase{"Plain", "PLAIN", false, {}},
                      PathCase{"Entry", "VORTA M1", false, {"Start 1...", "Start 2..."}},
                      // A boot image takes the boot path even when its family matches.
                      PathCase{"Boot", "VORTA M1", true,
                               {"EB01", "Product Type...", "Wrt BM...", "Wrt BM...", "Wrt BM...", "BOOT START...",
                                "Start 1...", "Start 2..."}}),
    [](const auto& info) { return std::string(info.param.name); });

// A section of no bytes sends an empty block, however far past the file's
// end it points: nothing of it is read.
TEST(DownloadPaths, AnEmptySectionPastTheEndOfTheFileSendsAnEmptyBlock) {
    Bytes image = BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(1500)}, {0x08020000, {}}, {0x20000000, Pattern(3)}}});
    PutLe32(image, 32 + 16, 0x7FFFFFF0);
    SealTestImage(image);
    EngineRig rig(image);
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    std::vector<std::size_t> blockCounts;
    for (const auto& w : rig.port.writes())
        if (w.bytes[0] == 0x12) blockCounts.push_back(w.bytes[5] | w.bytes[6] << 8);
    EXPECT_EQ(blockCounts, (std::vector<std::size_t>{1024, 476, 0, 3}));
}

}  // namespace
}  // namespace tavrin::testing
