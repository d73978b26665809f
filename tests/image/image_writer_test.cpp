// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_loader.h"
#include "image/image_writer.h"
#include "support/image_builder.h"

namespace tavrin {
namespace {

using namespace testimage;

// Checks the writing side of the image format. Each layout is written twice, whole by WriteImage
// and in pieces through ImageWriter, and both must give the same bytes, which LoadImage then has
// to accept. The streamed way has a fixed order: Plan with the sizes, head, add for the section
// bytes in table order, then seal, whose result replaces the start of the file. The other tests
// cover the plans that are refused and the sealing of a finished image.
struct LayoutCase {
    const char* name;
    std::vector<SectionBytes> sections;
    // 0 puts the first section right behind the table; otherwise it is the byte where the data
    // starts.
    std::size_t dataStart;
    std::vector<std::uint32_t> offsets;  // where each section's bytes must start
};

// Every field where a reader looks for it, the CRC as an independent
// computation has it, and the same bytes whether written whole or streamed
// in uneven pieces (as pack streams files).
TEST(ImageWriter, LaysOutHeaderTableAndSectionsAsTheLoaderReadsThem) {
    // With three entries the table ends at 32 + 3 × 16 = 80; 700 boot bytes lead to 780 and 10
    // more to 790. An empty section takes no room, so it shares offset 64 with the one after it.
    const std::vector<LayoutCase> cases = {
        {"one section right after the table", {{0x08010000, Filled(1500)}}, 0, {48}},
        {"boot first, then two sections", {{kBootMarker, Filled(700, 3)}, {0x08010000, Filled(10)}, {0x08020000, Filled(5, 9)}}, 0,
         {80, 780, 790}},
        {"data from byte 256", {{0x08010000, Filled(33)}}, 256, {256}},
        {"an empty section among others", {{0x08010000, {}}, {0x08020000, Filled(4)}}, 0, {64, 64}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<Bytes> image = WriteImage("VORTA M2", c.sections, error, c.dataStart);
        ASSERT_TRUE(image) << error;
        const Bytes& b = *image;
        // The length counts everything after the fixed 32 bytes, so the table is part of the
        // payload and the CRC covers it too.
        EXPECT_EQ(Get32(b, 0), b.size() - 32);
        EXPECT_EQ(Get32(b, 4), BitwiseCrc32(b.data() + 32, b.size() - 32));
        EXPECT_EQ(Get32(b, 12), c.sections.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16]), 8), "VORTA M2");
        EXPECT_EQ(b[24], 0);
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            EXPECT_EQ(Get32(b, 32 + 16 * i), c.offsets[i]);
            EXPECT_EQ(Get32(b, 36 + 16 * i), c.sections[i].address);
            EXPECT_EQ(Get32(b, 40 + 16 * i), c.sections[i].bytes.size());
            EXPECT_TRUE(std::equal(c.sections[i].bytes.begin(), c.sections[i].bytes.end(), b.begin() + c.offsets[i]));
        }

        std::vector<PlannedSection> planned;
        for (const SectionBytes& s : c.sections) planned.push_back({s.address, s.bytes.size()});
        std::optional<ImageWriter> streamed = ImageWriter::Plan("VORTA M2", planned, error, c.dataStart);
        ASSERT_TRUE(streamed) << error;
        // Only section bytes are appended after this, so head() has to bring everything before
        // them, also the gap up to byte 256 when dataStart asks for one.
        Bytes pieces = streamed->head();
        for (const SectionBytes& s : c.sections) {
            // Pieces of 7 do not divide the sections evenly: 1500 bytes end with a piece of 2. An
            // empty section adds nothing.
            for (std::size_t at = 0; at < s.bytes.size(); at += 7) {
                const std::size_t n = std::min<std::size_t>(7, s.bytes.size() - at);
                streamed->add(s.bytes.data() + at, n);
                pieces.insert(pieces.end(), s.bytes.begin() + at, s.bytes.begin() + at + n);
            }
        }
        // The CRC depends on the last section byte, so seal() comes after all add() calls and its
        // bytes go over the start of what head() gave.
        const auto first = streamed->seal();
        std::copy(first.begin(), first.end(), pieces.begin());
        EXPECT_EQ(pieces, b);
        EXPECT_EQ(streamed->fileSize(), b.size());

        TempFile file(b);
        const ImageLoad load = LoadImage(file.path());
        EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        EXPECT_EQ(load.hasBoot, c.sections[0].address == kBootMarker);
    }
}

TEST(ImageWriter, RefusesWhatNoImageCanHold) {
    struct Refusal {
        const char* name;
        std::string product;
        std::vector<PlannedSection> sections;
        const char* says;
    };
    // Plans hold sizes only, so sections of 4 GiB cost no memory here. 0xFFFFFF00 and 0x100 each
    // fit in 32 bits, but their sum is exactly 4 GiB; 0x100000000 does not fit in a length field
    // at all.
    const std::vector<Refusal> cases = {
        {"a product of 17 bytes", "0123456789ABCDEFG", {{1, 1}}, "at most 16 fit"},
        {"no section", "P", {}, "at least one section"},
        {"15 sections", "P", std::vector<PlannedSection>(15, {1, 1}), "at most 14"},
        {"a boot section not first", "P", {{1, 1}, {kBootMarker, 1}}, "only the first entry"},
        {"past 4 GiB", "P", {{1, 0xFFFFFF00u}, {2, 0x100}}, "4 GiB"},
        {"one section past 4 GiB", "P", {{1, 0x100000000ull}}, "4 GiB"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ImageWriter::Plan(c.product, c.sections, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // Both limits are inclusive: 16 product bytes and 14 sections still go through.
    EXPECT_TRUE(ImageWriter::Plan("0123456789ABCDEF", std::vector<PlannedSection>(14, {1, 1}), error)) << error;
}

// A hand-broken image sealed again checks out, whatever its table says.
TEST(ImageWriter, SealMakesLengthAndCrcMatchTheBytes) {
    Bytes image = BuildImage({"P", std::nullopt, {{0x08010000, Filled(100)}}});
    Put32(image, 12, 0);
    // One byte more than the image was built with, so a length or CRC left from before would not
    // match.
    image.push_back(0x5A);
    SealImage(image.data(), image.size());
    EXPECT_EQ(Get32(image, 0), image.size() - 32);
    EXPECT_EQ(Get32(image, 4), BitwiseCrc32(image.data() + 32, image.size() - 32));
}

}  // namespace
}  // namespace tavrin
