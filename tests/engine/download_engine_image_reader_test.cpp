// Reading image bytes by path for one packet: all of them, or a reason why not.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>

#include "engine/download_engine_image_reader.h"
#include "support/file_changes.h"
#include "support/test_image.h"

namespace tavrin::testing {
namespace {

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
    for (const Case& c : {Case{"middle", 1000, 24, ImageRead::Ok}, Case{"up to the end", 976, 1024, ImageRead::Ok},
                          Case{"nothing", 2000, 0, ImageRead::Ok},
                          // Past the end: not a packet with whatever the buffer held.
                          Case{"one byte past the end", 977, 1024, ImageRead::Short},
                          Case{"beyond a 32-bit offset", 0x1'0000'0010ull, 4, ImageRead::Short}}) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[1024] = {};
        EXPECT_EQ(ReadImageBytes(file.path(), c.offset, c.count, out, identity), c.expected);
        if (c.expected == ImageRead::Ok) {
            EXPECT_EQ(Bytes(out, out + c.count), Bytes(content.begin() + c.offset, content.begin() + c.offset + c.count));
        }
    }
}

TEST(ReadImageBytes, NoticesAnotherVersionOfTheFile) {
    TempImageFile file(Pattern(100));
    const FileIdentity identity = *IdentifyFile(file.path());
    std::uint8_t out[16];
    file.write(Pattern(101));
    EXPECT_EQ(ReadImageBytes(file.path(), 0, 16, out, identity), ImageRead::Changed);
}

// Changes a user can make that keep the size and the modification time.
TEST(ReadImageBytes, NoticesChangesThatKeepSizeAndModificationTime) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
    };
    const Case cases[] = {
        {"bytes rewritten in place",
         [](const std::string& path) { ASSERT_TRUE(testimage::RewriteInPlace(path, 40, "XYZ")); }},
        {"another file renamed over it",
         [](const std::string& path) {
             const TempImageFile other(Pattern(100, 7));
             std::filesystem::rename(other.path(), path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempImageFile file(Pattern(100));
        const std::int64_t mtime = testimage::ModificationTimeNs(file.path());
        const FileIdentity identity = *IdentifyFile(file.path());
        c.change(file.path());
        // Put back as cp -p, rsync -t and touch -r do.
        ASSERT_TRUE(testimage::SetModificationTimeNs(file.path(), mtime));
        ASSERT_EQ(IdentifyFile(file.path())->size, identity.size);
        ASSERT_EQ(IdentifyFile(file.path())->modifiedNs, identity.modifiedNs);

        std::uint8_t out[16];
        EXPECT_EQ(ReadImageBytes(file.path(), 0, 16, out, identity), ImageRead::Changed);
    }
}

TEST(ReadImageBytes, AFifoInTheImagesPlaceIsAChangeNotAWait) {
    TempImageFile file(Pattern(100));
    const FileIdentity identity = *IdentifyFile(file.path());
    std::filesystem::remove(file.path());
    ASSERT_TRUE(testimage::MakeNonRegularFile(file.path()));
    EXPECT_FALSE(IdentifyFile(file.path()));

    auto read = std::async(std::launch::async, [&] {
        std::uint8_t out[16];
        return ReadImageBytes(file.path(), 0, 16, out, identity);
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked opening the FIFO";
    EXPECT_EQ(read.get(), ImageRead::Changed);
}

TEST(ReadImageBytes, AMissingFileCanBeRetried) {
    std::uint8_t out[16];
    EXPECT_EQ(ReadImageBytes("/nonexistent/tavrin.zpr", 0, 16, out, FileIdentity{}), ImageRead::CannotOpen);
    EXPECT_FALSE(IdentifyFile("/nonexistent/tavrin.zpr"));
}

}  // namespace
}  // namespace tavrin::testing
