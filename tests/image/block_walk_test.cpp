#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "image/block_walk.h"
#include "support/image_builder.h"

namespace tavrin {
namespace {

using testimage::Bytes;

// A header whose table has the given section lengths (entry 0 the boot
// section when `boot`); offsets do not matter to the walk.
ImageHeader headerWith(const std::vector<std::uint32_t>& lengths, bool boot = false) {
    ImageHeader h;
    writeLe32(&h.bytes[12], std::uint32_t(lengths.size()));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        writeLe32(&h.bytes[32 + 16 * i + 4], (boot && i == 0) ? kBootMarker : 0x1000u * std::uint32_t(i));
        writeLe32(&h.bytes[32 + 16 * i + 8], lengths[i]);
    }
    return h;
}

struct Block {
    std::uint32_t section, sent, count;
    friend bool operator==(const Block&, const Block&) = default;
};

std::vector<Block> walkAll(const ImageHeader& h) {
    std::vector<Block> blocks;
    BlockWalk walk(h);
    for (int guard = 0; guard < 100; ++guard) {
        const BlockStep step = walk.next();
        if (step.isEnd) return blocks;
        blocks.push_back({step.section, step.sent, step.count});
    }
    ADD_FAILURE() << "walk never ended";
    return blocks;
}

struct WalkCase {
    const char* name;
    std::vector<std::uint32_t> lengths;
    bool boot;
    std::vector<Block> blocks;
};

TEST(BlockWalk, FollowsTheSectionTableLikeTheSequencer) {
    const WalkCase cases[] = {
        {"one byte", {1}, false, {{0, 0, 1}}},
        {"empty first section is skipped without a packet", {0, 5}, false, {{1, 0, 5}}},
        {"only an empty section", {0}, false, {}},
        {"full block then advance", {1024, 3}, false, {{0, 0, 1024}, {1, 0, 3}}},
        {"empty section after a finished one gets a zero block", {5, 0, 2}, false, {{0, 0, 5}, {1, 0, 0}, {2, 0, 2}}},
        {"two empty sections: the second is reached by advancing", {0, 0}, false, {{1, 0, 0}}},
        {"blocks of 1024 and a tail", {2049}, false, {{0, 0, 1024}, {0, 1024, 1024}, {0, 2048, 1}}},
        {"boot entry is never data", {3000, 2}, true, {{1, 0, 2}}},
        {"boot then empty first data section", {10, 0, 4}, true, {{2, 0, 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(walkAll(headerWith(c.lengths, c.boot)), c.blocks) << c.name;
}

TEST(BlockWalk, CountsStepsOnlyForWalkableTables) {
    const auto totals = CountBlockSteps(headerWith({5, 0, 2049}), 100);
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->blocks, 5u);
    EXPECT_EQ(totals->steps, 6u);  // End is a step
    EXPECT_EQ(totals->dataBytes, 2054u);

    EXPECT_FALSE(CountBlockSteps(headerWith({}), 100)) << "count 0 never ends";
    EXPECT_FALSE(CountBlockSteps(headerWith({7}, true), 100)) << "boot section alone never ends";
    ImageHeader tooMany = headerWith({1});
    writeLe32(&tooMany.bytes[12], 15);
    EXPECT_FALSE(CountBlockSteps(tooMany, 100));
    EXPECT_FALSE(CountBlockSteps(headerWith({2048}), 2)) << "3 steps do not fit in 2";
    EXPECT_TRUE(CountBlockSteps(headerWith({2048}), 3));
}

TEST(BlockWalk, BootBlocks) {
    EXPECT_EQ(BootBlockCount(0), 0u);
    EXPECT_EQ(BootBlockCount(1), 1u);
    EXPECT_EQ(BootBlockCount(1024), 1u);
    EXPECT_EQ(BootBlockCount(1025), 2u);
    EXPECT_EQ(BootBlockCount(0xFFFFFFFF), 4194304u);
}

}  // namespace
}  // namespace tavrin
