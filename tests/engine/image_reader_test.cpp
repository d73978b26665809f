// Reading image bytes by path for one packet: all of them, or a reason why not.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/image_reader.h"
#include "engine/support/test_image.h"

namespace tavrin::testing {
namespace {

// The identity is taken once from the untouched file and passed to every read, so only the range
// asked for differs between cases.
TEST(ReadImageBytes, ReadsExactlyWhatWasAskedOrSaysWhyNot) {
    const Bytes content = Pattern(2000);
    TempImageFile file(content);
    const FileIdentity identity = *IdentifyFile(file.path());
    EXPECT_EQ(identity.size, 2000u);

    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t count;
        ImageRead expected;
    };
    // 976 + 1024 = 2000 ends exactly at the end of the file; 977 + 1024 = 2001 is one byte too
    // many. The last offset cut to 32 bits would be 16, where four bytes do exist, so a truncated
    // offset would show up as Ok.
    for (const Case& c : {Case{"middle", 1000, 24, ImageRead::Ok}, Case{"up to the end", 976, 1024, ImageRead::Ok},
                          Case{"nothing", 2000, 0, ImageRead::Ok},
                          // Past the end: not a packet with whatever the buffer held.
                          Case{"one byte past the end", 977, 1024, ImageRead::Short},
                          Case{"beyond a 32-bit offset", 0x1'0000'0010ull, 4, ImageRead::Short}}) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[1024] = {};
        EXPECT_EQ(ReadImageBytes(file.path(), c.offset, c.count, out, identity), c.expected);
        // For the Short cases these iterators would run past the end of content.
        if (c.expected == ImageRead::Ok) {
            EXPECT_EQ(Bytes(out, out + c.count), Bytes(content.begin() + c.offset, content.begin() + c.offset + c.count));
        }
    }
}

TEST(ReadImageBytes, NoticesAnotherVersionOfTheFile) {
    TempImageFile file(Pattern(100));
    const FileIdentity identity = *IdentifyFile(file.path());
    std::uint8_t out[16];
    // One byte longer, so the size alone differs from the identity; bytes 0 to 15 still exist,
    // which rules out Short.
    file.write(Pattern(101));
    EXPECT_EQ(ReadImageBytes(file.path(), 0, 16, out, identity), ImageRead::Changed);
}

TEST(ReadImageBytes, AMissingFileCanBeRetried) {
    std::uint8_t out[16];
    EXPECT_EQ(ReadImageBytes("/nonexistent/tavrin.zpr", 0, 16, out, FileIdentity{}), ImageRead::CannotOpen);
    // No identity comes back for a missing file, so the tests above dereference the result only
    // for files they have just created.
    EXPECT_FALSE(IdentifyFile("/nonexistent/tavrin.zpr"));
}

}  // namespace
}  // namespace tavrin::testing
