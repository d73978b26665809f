// Reading image bytes by path for one packet: all of them, or a reason why not.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <future>
#include <vector>

#include "engine/download_engine_image_reader.h"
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

// Puts the modification time of `path` back to `mtime`, as cp -p, rsync -t
// and touch -r do.
void RestoreModificationTime(const std::string& path, const timespec& mtime) {
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModificationTime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// Changes a user can make that keep the size and the modification time.
TEST(ReadImageBytes, NoticesChangesThatKeepSizeAndModificationTime) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
    };
    const Case cases[] = {
        {"bytes rewritten in place",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "XYZ", 3, 40), 3);
             ::close(fd);
         }},
        {"another file renamed over it",
         [](const std::string& path) {
             const TempImageFile other(Pattern(100, 7));
             ASSERT_EQ(std::rename(other.path().c_str(), path.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempImageFile file(Pattern(100));
        const timespec mtime = ModificationTime(file.path());
        const FileIdentity identity = *IdentifyFile(file.path());
        c.change(file.path());
        RestoreModificationTime(file.path(), mtime);
        ASSERT_EQ(IdentifyFile(file.path())->size, identity.size);
        ASSERT_EQ(IdentifyFile(file.path())->modifiedNs, identity.modifiedNs);

        std::uint8_t out[16];
        EXPECT_EQ(ReadImageBytes(file.path(), 0, 16, out, identity), ImageRead::Changed);
    }
}

TEST(ReadImageBytes, AFifoInTheImagesPlaceIsAChangeNotAWait) {
    TempImageFile file(Pattern(100));
    const FileIdentity identity = *IdentifyFile(file.path());
    std::remove(file.path().c_str());
    ASSERT_EQ(::mkfifo(file.path().c_str(), 0600), 0);
    EXPECT_FALSE(IdentifyFile(file.path()));

    auto read = std::async(std::launch::async, [&] {
        std::uint8_t out[16];
        return ReadImageBytes(file.path(), 0, 16, out, identity);
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked opening the FIFO";
    EXPECT_EQ(read.get(), ImageRead::Changed);
}

// With no descriptor left the image cannot be opened: a step that may be
// retried (and is bounded by the engine), not a change.
TEST(ReadImageBytes, NoDescriptorLeftCanBeRetried) {
    TempImageFile file(Pattern(100));
    const FileIdentity identity = *IdentifyFile(file.path());
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> used;
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
    std::uint8_t out[16];
    const ImageRead result = ReadImageBytes(file.path(), 0, 16, out, identity);
    for (int fd : used) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(result, ImageRead::CannotOpen);
}

TEST(ReadImageBytes, AMissingFileCanBeRetried) {
    std::uint8_t out[16];
    EXPECT_EQ(ReadImageBytes("/nonexistent/tavrin.zpr", 0, 16, out, FileIdentity{}), ImageRead::CannotOpen);
    EXPECT_FALSE(IdentifyFile("/nonexistent/tavrin.zpr"));
}

}  // namespace
}  // namespace tavrin::testing
