// The block phase walks the section table one step per packet: at most one
// move to the next section per step, a 0-count block for an empty section
// reached from a finished one, End in the step that finds the last section done.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

struct BlockCase {
    const char* name;
    bool boot;
    std::vector<std::uint32_t> lengths;   // sections after the boot section
    std::vector<std::string> blocks;      // "section:offset+count" of each data block, then END
    std::vector<std::string> statuses;    // "Downloading..." texts, one per block step
};

constexpr std::uint32_t kBase = 0x08010000;

// Decodes the packets after Start: "1:0+1024" for section 1 from byte 0, 1024
// bytes, by the block's address (each section at kBase + 0x10000 * index).
std::vector<std::string> BlocksAfterStart(const std::vector<WireWrite>& writes, const Bytes& image) {
    std::vector<std::string> out;
    bool started = false;
    for (const auto& w : writes) {
        if (!started) {
            started = Text(w.bytes) == "TRATS";
            continue;
        }
        if (w.bytes[0] != 0x12) {
            out.push_back(Text(w.bytes));
            continue;
        }
        const std::uint32_t address = Le32(w.bytes, 1);
        const std::size_t count = w.bytes[5] | w.bytes[6] << 8;
        const std::uint32_t section = (address - kBase) >> 16, offset = (address - kBase) & 0xFFFF;
        out.push_back(std::to_string(section) + ":" + std::to_string(offset) + "+" + std::to_string(count));
        // The data are the section's own bytes from the file.
        const std::uint32_t fileOffset = Le32(image, 32 + 16 * section);
        EXPECT_EQ(Bytes(w.bytes.begin() + 7, w.bytes.begin() + 7 + count),
                  Bytes(image.begin() + fileOffset + offset, image.begin() + fileOffset + offset + count))
            << out.back();
        EXPECT_EQ(w.bytes.size(), count + 9);
    }
    return out;
}

class BlockPhase : public ::testing::TestWithParam<BlockCase> {};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

TEST_P(BlockPhase, WalksTheSectionTable) {
    const BlockCase& c = GetParam();
    TestImageSpec layout;
    if (c.boot) layout.boot = Pattern(10, 40);
    const std::size_t first = c.boot ? 1 : 0;
    for (std::size_t i = 0; i < c.lengths.size(); ++i)
        layout.sections.push_back({kBase + 0x10000 * std::uint32_t(first + i), Pattern(c.lengths[i], std::uint8_t(i * 31 + 2))});
    const Bytes image = BuildTestImage(layout);
    EngineRig rig(image);

    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);
    ASSERT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);
    EXPECT_EQ(BlocksAfterStart(rig.port.writes(), image), c.blocks);

    std::vector<std::string> statuses;
    for (const auto& s : rig.window.statusTexts())
        if (s.rfind("Downloading... ", 0) == 0) statuses.push_back(s.substr(15));
    EXPECT_EQ(statuses, c.statuses);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BlockPhase,
    ::testing::Values(
        // No packet for an empty first section: the first step moves on.
        BlockCase{"EmptyFirstSection", false, {0, 5}, {"1:0+5", "END"}, {"1/2", "2/2"}},
        // An empty section reached from a finished one gets a 0-count block.
        BlockCase{"EmptySectionAfterFinishedOne", false, {3, 0, 2}, {"0:0+3", "1:0+0", "2:0+2", "END"},
                  {"1/3", "1/3", "2/3", "3/3"}},
        // A full block, then the move to the next section at the next step.
        BlockCase{"ExactlyOneBlock", false, {1024, 1}, {"0:0+1024", "1:0+1", "END"}, {"1/2", "1/2", "2/2"}},
        BlockCase{"BlockBoundaries", false, {2049}, {"0:0+1024", "0:1024+1024", "0:2048+1", "END"},
                  {"1/1", "1/1", "1/1", "1/1"}},
        // End goes out in the step that finds the last section done.
        BlockCase{"EndRightAfterLastBlock", false, {2}, {"0:0+2", "END"}, {"1/1", "1/1"}},
        // The boot entry is never sent as data; sections count from 1.
        BlockCase{"BootEntryNotSentAsData", true, {4, 1024}, {"1:0+4", "2:0+1024", "END"}, {"1/2", "1/2", "2/2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::testing
