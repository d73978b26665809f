// SPDX-License-Identifier: MIT
// The loader's one pass over the payload: every block a download sends gets
// the CRC-32 of its own bytes, however the sections lie in the file.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/block_walk.h"
#include "image/image_loader.h"
#include "support/image_builder.h"

namespace tavrin {
namespace {

using namespace testimage;

// Each block the download walks, boot blocks first, as the sequencer sends them.
std::vector<BlockStep> SentBlocks(const ImageHeader& header) {
    std::vector<BlockStep> blocks;
    if (header.hasBootSection()) {
        for (BlockStep s = NextBootBlock(header, 0); s.kind == BlockStepKind::Block; s = NextBootBlock(header, s.next.sent))
            blocks.push_back(s);
    }
    for (BlockStep s = NextBlock(header, FirstBlockCursor(header)); s.kind == BlockStepKind::Block;
         s = NextBlock(header, s.next))
        blocks.push_back(s);
    return blocks;
}

// Points entry `entry` at `length` bytes from file offset `offset`.
void PointEntry(Bytes& image, std::size_t entry, std::uint32_t offset, std::uint32_t length) {
    Put32(image, 32 + 16 * entry, offset);
    Put32(image, 32 + 16 * entry + 8, length);
}

TEST(BlockFingerprints, EachBlockHasTheCrcOfItsOwnBytes) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
    };
    const auto edited = [](Bytes image, const std::function<void(Bytes&)>& edit) {
        edit(image);
        Seal(image);
        return image;
    };
    const Case cases[] = {
        {"sections not on block bounds",
         [] { return BuildImage({"PLAIN", std::nullopt, {{0x08010000, Filled(1500)}, {0x08020000, Filled(10, 9)}}}); }},
        {"boot section and two more", [] { return BuildImage({"VORTA M1", Filled(3000, 3), {{1, Filled(2049)}, {2, Filled(1)}}}); }},
        // The loader reads in 64 KiB pieces: blocks that straddle them.
        {"a section across several read pieces", [] { return BuildImage({"BIG", std::nullopt, {{1, Filled(200 * 1024 + 77, 5)}}}); }},
        {"sections over the same bytes, one from 100 bytes in",
         [&] {
             return edited(BuildImage({"OVER", std::nullopt, {{1, Filled(5000)}, {2, Filled(1)}, {3, Filled(1)}}}),
                           [](Bytes& b) {
                               PointEntry(b, 1, Get32(b, 32) + 100, 3000);
                               PointEntry(b, 2, Get32(b, 32), 5000);
                           });
         }},
        {"the table's order is not the file's",
         [&] {
             return edited(BuildImage({"ORDER", std::nullopt, {{1, Filled(1500, 2)}, {2, Filled(2500, 4)}}}), [](Bytes& b) {
                 const std::uint32_t first = Get32(b, 32);
                 const std::uint32_t second = Get32(b, 48);
                 PointEntry(b, 0, second, 2500);
                 PointEntry(b, 1, first, 1500);
             });
         }},
        {"an empty section between two",
         [] { return BuildImage({"EMPTY", std::nullopt, {{1, Filled(1100)}, {2, {}}, {3, Filled(30)}}}); }},
        {"payload bytes after the last section",
         [&] {
             return edited(BuildImage({"PAD", std::nullopt, {{1, Filled(1030)}}}),
                           [](Bytes& b) { b.insert(b.end(), 5000, 0xEE); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = c.make();
        TempFile file(image);
        const ImageLoad load = LoadImage(file.path());
        ASSERT_EQ(load.status, LoadStatus::Loaded) << load.reason;  // the CRC joined from the pieces is right
        ASSERT_TRUE(load.fingerprints);
        const std::vector<BlockStep> blocks = SentBlocks(load.header);
        ASSERT_FALSE(blocks.empty());
        for (const BlockStep& b : blocks) {
            SCOPED_TRACE("entry " + std::to_string(b.section) + " from byte " + std::to_string(b.sent));
            EXPECT_EQ(load.fingerprints->of(b.section, b.sent), BitwiseCrc32(image.data() + b.fileOffset, b.count));
        }
        // Not a block of the table: a read cannot be held to it.
        EXPECT_FALSE(load.fingerprints->of(blocks.back().section, blocks.back().sent + 1024 * 4096));
        EXPECT_FALSE(load.fingerprints->of(kMaxSections, 0));
    }
}

TEST(BlockFingerprints, OnlyALoadedImageHasThem) {
    Bytes image = BuildImage({"PLAIN", std::nullopt, {{1, Filled(100)}}});
    image.back() ^= 1;  // checksum mismatch
    EXPECT_FALSE(LoadImage(TempFile(image).path()).fingerprints);
}

}  // namespace
}  // namespace tavrin
