// SPDX-License-Identifier: MIT
// Changes only a POSIX system can make to an image under a running download:
// bytes changed through a shared memory mapping (which moves none of the
// file's times), the access time, the mode, a symlink in the file's place.
// The download goes on exactly while the bytes it sends are the checked ones.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "protocol/download_states.h"
#include "support/engine_rig.h"
#include "support/file_override_linux.h"

namespace tavrin::testing {
namespace {

TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(3000)}}}; }

// Data blocks (packet type 0x12) as they went out.
std::vector<Bytes> SentBlocks(const EngineRig& rig) {
    std::vector<Bytes> blocks;
    for (const auto& w : rig.port.writes())
        if (w.bytes[0] == 0x12) blocks.push_back(w.bytes);
    return blocks;
}

// The image's bytes through a shared writable mapping, written once before
// the download starts: later writes reach the file's pages without a fault,
// so no time of the file moves (and nothing is synced).
class SharedMapping {
public:
    explicit SharedMapping(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR);
        size_ = std::size_t(std::filesystem::file_size(path));
        void* at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        bytes_ = at == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(at);
        // The page becomes writable and dirty now (volatile: a write of the
        // same value is still a write).
        if (bytes_) *static_cast<volatile std::uint8_t*>(&bytes_[2000]) = bytes_[2000];
    }
    ~SharedMapping() {
        if (bytes_) ::munmap(bytes_, size_);
    }
    std::uint8_t* bytes() const { return bytes_; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

struct StatTimes {
    timespec modified{}, changed{};
    std::uint64_t size = 0;
};
StatTimes TimesOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_mtim, st.st_ctim, std::uint64_t(st.st_size)};
}
bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

TEST(ImageContent, BytesChangedThroughASharedMappingDuringTheWaitAreNeverSent) {
    EngineRig rig(PlainImage());
    const SharedMapping mapping(rig.image->path());
    ASSERT_TRUE(mapping.bytes());
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    // The 20 s after Start, before the first block.
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock));
    const StatTimes before = TimesOf(rig.image->path());
    mapping.bytes()[2000] ^= 0x5A;  // in the second block
    const StatTimes after = TimesOf(rig.image->path());
    EXPECT_TRUE(before.modified == after.modified && before.changed == after.changed && before.size == after.size)
        << "the file's times moved: the case is not the one meant";
    rig.clock.hold(false);
    rig.clock.release();

    const RunEnd end = rig.engine.WaitUntilIdle();
    EXPECT_EQ(end.outcome, Outcome::FileError);
    EXPECT_EQ(end.reason, "the image has changed since it was checked");
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"文件出错"});
    const std::vector<Bytes> blocks = SentBlocks(rig);
    EXPECT_EQ(blocks.size(), 1u) << "only the block before the changed one";
    for (const auto& w : rig.port.writes()) EXPECT_NE(w.bytes[0], 0x13) << "End went out";
}

struct MetadataCase {
    const char* name;
    std::function<void(const std::string& path)> change;
    Outcome outcome;
};

// Changes to everything but the bytes: the download completes, unless the
// file cannot be read any more; then it is retried for 5 s and ends.
TEST(ImageContent, ChangesOfTheFileButNotItsBytes) {
    const MetadataCase cases[] = {
        {"access time only (the change time moves)",
         [](const std::string& path) {
             const timespec times[2] = {{12345, 0}, {0, UTIME_OMIT}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         Outcome::Complete},
        {"mode made read-only", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); },
         Outcome::Complete},
        {"a symlink to an identical copy in its place",
         [](const std::string& path) {
             const std::string copy = path + ".copy";
             std::filesystem::copy_file(path, copy);
             std::filesystem::rename(copy, path + ".real");
             std::filesystem::remove(path);
             std::filesystem::create_symlink(path + ".real", path);
         },
         Outcome::Complete},
        {"mode 000: cannot be opened", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0), 0); },
         Outcome::FileError},
    };
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig(PlainImage());
        rig.clock.hold(true);
        const test::WithoutFileOverride asAUser;
        ASSERT_TRUE(rig.Start().started);
        ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock + 1));
        c.change(rig.image->path());
        const Clock::TimePoint changed = rig.time.now();
        rig.clock.hold(false);
        rig.clock.release();
        const RunEnd end = rig.engine.WaitUntilIdle();
        EXPECT_EQ(end.outcome, c.outcome);
        EXPECT_TRUE(rig.window.idle());
        if (c.outcome == Outcome::Complete) {
            EXPECT_EQ(SentBlocks(rig).size(), 3u);
            EXPECT_TRUE(rig.window.messages().empty());
        } else {
            EXPECT_EQ(SentBlocks(rig).size(), 1u);
            EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"文件出错"});
            // The system's own words for why the image cannot be opened.
            EXPECT_EQ(end.reason, "cannot open the image: Permission denied (tried for 5 s)");
            EXPECT_GE(rig.time.now() - changed, std::chrono::seconds(5)) << "not retried";
        }
        std::filesystem::remove(rig.image->path() + ".real");
    }
}

}  // namespace
}  // namespace tavrin::testing
