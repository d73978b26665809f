// SPDX-License-Identifier: MIT
// Reading image bytes by path for one packet: all of them, as they were when
// the image was checked, or a reason why not.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>

#include "engine/download_engine_image_reader.h"
#include "image/crc32.h"
#include "support/file_changes.h"
#include "support/test_image.h"

namespace tavrin::testing {
namespace {

// The span of `content` from `offset`, with the fingerprint those bytes have.
CheckedSpan SpanOf(const Bytes& content, std::uint64_t offset, std::size_t count) {
    // A span that runs past the end has no full set of bytes to fingerprint, so its CRC is 0 and
    // `content` is not read. The end itself counts as inside: 976 + 1024 is 2000 and gets a real
    // CRC, while 977 + 1024 is 2001 and gets 0.
    const bool inside = offset + count <= content.size();
    return {offset, count, inside ? Crc32(0, content.data() + offset, count) : 0};
}

TEST(ReadImageBytes, ReadsExactlyWhatWasAskedOrSaysWhyNot) {
    const Bytes content = Pattern(2000);
    TempImageFile file(content);

    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t count;
        ImageRead expected;
    };
    // Cut to 32 bits, the offset 0x1'0000'0010 would be 16, where the file does have four bytes,
    // so a lost upper half would not end as Short.
    for (const Case& c : {Case{"middle", 1000, 24, ImageRead::Ok}, Case{"up to the end", 976, 1024, ImageRead::Ok},
                          Case{"nothing", 2000, 0, ImageRead::Ok},
                          // Past the end: not a packet with whatever the buffer held.
                          Case{"one byte past the end", 977, 1024, ImageRead::Short},
                          Case{"beyond a 32-bit offset", 0x1'0000'0010ull, 4, ImageRead::Short}}) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[1024] = {};
        EXPECT_EQ(ReadImageBytes(file.path(), SpanOf(content, c.offset, c.count), out), c.expected);
        if (c.expected == ImageRead::Ok) {
            EXPECT_EQ(Bytes(out, out + c.count), Bytes(content.begin() + c.offset, content.begin() + c.offset + c.count));
        }
    }
}

// The bytes decide, not the file's size, times or name.
TEST(ReadImageBytes, HoldsTheBytesToTheirFingerprint) {
    struct Case {
        const char* name;
        // Runs after the file is written and before it is read. A failed ASSERT inside it leaves
        // the lambda, not the test, so the read below still runs.
        std::function<void(const std::string& path)> change;
        ImageRead expected;
    };
    const Case cases[] = {
        {"bytes rewritten in place, time put back",
         [](const std::string& path) {
             // Taken before the rewrite, which would otherwise move it. The three bytes at 40 to
             // 42 lie inside the span of 0 to 47 that is read below; the byte at 90 in a later
             // case does not.
             const std::int64_t mtime = testimage::ModificationTimeNs(path);
             ASSERT_TRUE(testimage::RewriteInPlace(path, 40, "XYZ"));
             ASSERT_TRUE(testimage::SetModificationTimeNs(path, mtime));
         },
         ImageRead::Changed},
        {"another file renamed over it",
         [](const std::string& path) {
             const TempImageFile other(Pattern(100, 7));
             std::filesystem::rename(other.path(), path);
         },
         ImageRead::Changed},
        {"a byte outside the span rewritten",
         [](const std::string& path) { ASSERT_TRUE(testimage::RewriteInPlace(path, 90, "X")); }, ImageRead::Ok},
        {"an identical copy renamed over it",
         [](const std::string& path) {
             const TempImageFile other(Pattern(100));
             std::filesystem::rename(other.path(), path);
         },
         ImageRead::Ok},
        {"a new modification time",
         [](const std::string& path) { ASSERT_TRUE(testimage::SetModificationTimeNs(path, 1'000'000'000)); },
         ImageRead::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes content = Pattern(100);
        TempImageFile file(content);
        c.change(file.path());
        std::uint8_t out[48];
        // The fingerprint comes from `content` in memory, which the change does not touch, so it
        // stands for the file as it was before.
        EXPECT_EQ(ReadImageBytes(file.path(), SpanOf(content, 0, 48), out), c.expected);
    }
}

TEST(ReadImageBytes, AFifoInTheImagesPlaceIsAChangeNotAWait) {
    TempImageFile file(Pattern(100));
    const CheckedSpan span = SpanOf(Pattern(100), 0, 16);
    std::filesystem::remove(file.path());
    ASSERT_TRUE(testimage::MakeNonRegularFile(file.path()));

    // Opening a FIFO to read can block until a writer comes, so the read gets its own thread and
    // the wait for it a limit of five seconds. A deferred launch would run nothing until get(),
    // and wait_for would not report ready.
    auto read = std::async(std::launch::async, [&] {
        std::uint8_t out[16];
        return ReadImageBytes(file.path(), span, out);
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked opening the FIFO";
    EXPECT_EQ(read.get(), ImageRead::Changed);
}

TEST(ReadImageBytes, AMissingFileCanBeRetried) {
    std::uint8_t out[16];
    // The CRC of 0 plays no part: the open fails before there are bytes to compare.
    EXPECT_EQ(ReadImageBytes("/nonexistent/tavrin.zpr", CheckedSpan{0, 16, 0}, out), ImageRead::CannotOpen);
}

}  // namespace
}  // namespace tavrin::testing
