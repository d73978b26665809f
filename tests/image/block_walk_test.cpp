// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "image/block_walk.h"
#include "image/block_walk_cases.h"
#include "protocol/packets.h"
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

// The data blocks from the first cursor to End, each checked against its
// entry: file offset and address follow the bytes sent, the cursor moves on.
std::vector<walkcases::WalkBlock> walkAll(const ImageHeader& h) {
    std::vector<walkcases::WalkBlock> blocks;
    BlockCursor at = FirstBlockCursor(h);
    for (int guard = 0; guard < 100; ++guard) {
        const BlockStep step = NextBlock(h, at);
        if (step.kind != BlockStepKind::Block) {
            EXPECT_EQ(step.kind, BlockStepKind::End);
            EXPECT_EQ(step.section, h.sectionCount());
            return blocks;
        }
        const SectionEntry e = h.section(step.section);
        EXPECT_EQ(step.fileOffset, e.fileOffset + step.sent);
        EXPECT_EQ(step.address, e.address + step.sent);
        EXPECT_EQ(step.next, (BlockCursor{step.section, step.sent + step.count}));
        blocks.push_back({step.section, step.sent, step.count});
        at = step.next;
    }
    ADD_FAILURE() << "walk never ended";
    return blocks;
}

TEST(BlockWalk, FollowsTheSectionTableLikeTheSequencer) {
    for (const auto& c : walkcases::WalkCases()) EXPECT_EQ(walkAll(headerWith(c.lengths, c.boot)), c.blocks) << c.name;
}

// The sequencer ends a download rather than read an entry the header does
// not hold: from a cursor past the table, or by advancing off its end.
TEST(BlockWalk, NeverReadsPastTheTable) {
    ImageHeader h = headerWith(std::vector<std::uint32_t>(kMaxSections, 1));
    writeLe32(&h.bytes[12], 15);
    const BlockStep offEnd = NextBlock(h, {13, 1});
    EXPECT_EQ(offEnd.kind, BlockStepKind::OffTable);
    EXPECT_EQ(offEnd.section, 14u);
    const BlockStep past = NextBlock(h, {0xFFFFFFFF, 0});  // the record's -1
    EXPECT_EQ(past.kind, BlockStepKind::OffTable);
    EXPECT_EQ(past.section, 0xFFFFFFFFu);
    writeLe32(&h.bytes[12], 14);
    EXPECT_EQ(NextBlock(h, {13, 1}).kind, BlockStepKind::End) << "a full table still ends";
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
    // The boot path's walk: to the load address, from entry 0's bytes, as
    // many blocks as the plan counts.
    const ImageHeader h = headerWith({2049, 1}, true);
    std::vector<walkcases::WalkBlock> blocks;
    for (BlockStep step = NextBootBlock(h, 0); step.kind == BlockStepKind::Block; step = NextBootBlock(h, step.next.sent)) {
        EXPECT_EQ(step.address, kBootLoadAddress + step.sent);
        EXPECT_EQ(step.fileOffset, h.section(0).fileOffset + step.sent);
        blocks.push_back({step.section, step.sent, step.count});
        if (blocks.size() > 3) break;
    }
    EXPECT_EQ(blocks, (std::vector<walkcases::WalkBlock>{{0, 0, 1024}, {0, 1024, 1024}, {0, 2048, 1}}));
    EXPECT_EQ(blocks.size(), BootBlockCount(2049));
    EXPECT_EQ(NextBootBlock(headerWith({0, 1}, true), 0).kind, BlockStepKind::End) << "an empty boot section";

    EXPECT_EQ(BootBlockCount(0), 0u);
    EXPECT_EQ(BootBlockCount(1), 1u);
    EXPECT_EQ(BootBlockCount(1024), 1u);
    EXPECT_EQ(BootBlockCount(1025), 2u);
    EXPECT_EQ(BootBlockCount(0xFFFFFFFF), 4194304u);
}

}  // namespace
}  // namespace tavrin
