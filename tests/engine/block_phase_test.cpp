// SPDX-License-Identifier: MIT
// The block phase walks the section table one step per packet: at most one
// move to the next section per step, a 0-count block for an empty section
// reached from a finished one, End in the step that finds the last section done.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "image/block_walk_cases.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

using walkcases::WalkCase;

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

// The case's blocks as BlocksAfterStart writes them, then END.
std::vector<std::string> ExpectedWire(const WalkCase& c) {
    std::vector<std::string> out;
    for (const auto& b : c.blocks)
        out.push_back(std::to_string(b.section) + ":" + std::to_string(b.sent) + "+" + std::to_string(b.count));
    out.push_back("END");
    return out;
}

class BlockPhase : public ::testing::TestWithParam<WalkCase> {};

TEST_P(BlockPhase, WalksTheSectionTable) {
    const WalkCase& c = GetParam();
    TestImageSpec layout;
    std::size_t first = 0;
    if (c.boot) layout.boot = Pattern(c.lengths[first++], 40);
    for (std::size_t i = first; i < c.lengths.size(); ++i)
        layout.sections.push_back({kBase + 0x10000 * std::uint32_t(i), Pattern(c.lengths[i], std::uint8_t(i * 31 + 2))});
    const Bytes image = BuildTestImage(layout);
    EngineRig rig(image);

    ASSERT_TRUE(rig.Start().started);
    ASSERT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_EQ(BlocksAfterStart(rig.port.writes(), image), ExpectedWire(c));

    std::vector<std::string> statuses;
    for (const auto& s : rig.window.statusTexts())
        if (s.rfind("Downloading... ", 0) == 0) statuses.push_back(s.substr(15));
    EXPECT_EQ(statuses, c.statuses);
}

INSTANTIATE_TEST_SUITE_P(Engine, BlockPhase, ::testing::ValuesIn(walkcases::WalkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::testing
