// SPDX-License-Identifier: MIT
// What `simulate --expect` and `download --port virtual` read of an image:
// never what is no regular file, and never more than the image's sections.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "device/download_capacity.h"
#include "device/expected_firmware.h"
#include "support/bytes_read.h"
#include "support/image_builder.h"
#include "support/wire_script.h"

namespace tavrin::device {
namespace {

using testimage::BytesReadSoFar;
using testimage::kSparseFileSize;
using testimage::Put32;
using testimage::TempFile;

// In a thread of its own, so a read that never returns fails the test
// instead of hanging it.
std::optional<ExpectedLoad> readWithin(const std::string& path, std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<ExpectedLoad>>();
    auto result = done->get_future();
    std::thread([path, done] { done->set_value(ReadExpectedFirmware(path)); }).detach();
    if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return result.get();
}

class Fifo {
public:
    Fifo() : path_(std::string(::testing::TempDir()) + "tavrin-expect-" + std::to_string(::getpid()) + ".fifo") {
        ::unlink(path_.c_str());
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    ~Fifo() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

    // A reader stuck in open goes on once a writer comes and goes.
    void release() const {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }

private:
    std::string path_;
};

TEST(ReadExpectedFirmware, RefusesWhatIsNoRegularFileWithoutWaitingOrReading) {
    const Fifo fifo;
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a FIFO nobody writes to", fifo.path()},
        {"an endless character device", "/dev/zero"},
        {"a directory", ::testing::TempDir()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = BytesReadSoFar();
        const auto load = readWithin(c.path, std::chrono::seconds(20));
        if (!load) {
            fifo.release();
            ADD_FAILURE() << "still reading";
            continue;
        }
        EXPECT_LT(BytesReadSoFar() - before, 4096u);
        EXPECT_FALSE(load->ok);
        EXPECT_NE(load->reason.find("not a regular file"), std::string::npos) << load->reason;
    }
}

TEST(ReadExpectedFirmware, ReadsOnlyTheSectionsOfAnImagePaddedToTwoGibibytes) {
    const auto image = scripts::MakeImage(
        "PLAIN-7", scripts::PatternBytes(1100, 1),
        {{0x08010000, scripts::PatternBytes(3000, 2)}, {0x08020000, scripts::PatternBytes(10, 3)}});
    const TempFile exact(image);
    const ExpectedLoad want = ReadExpectedFirmware(exact.path());
    ASSERT_TRUE(want.ok) << want.reason;

    const TempFile padded(image);
    ASSERT_EQ(::truncate(padded.path().c_str(), off_t(kSparseFileSize)), 0);
    const std::uint64_t before = BytesReadSoFar();
    const ExpectedLoad got = ReadExpectedFirmware(padded.path());
    EXPECT_LE(BytesReadSoFar() - before, image.size() + 4096);

    ASSERT_TRUE(got.ok) << got.reason;
    EXPECT_EQ(got.firmware.boot.size(), 1100u);
    ASSERT_EQ(got.firmware.sections.size(), 2u);
    EXPECT_EQ(got.firmware.sections[0].bytes.size(), 3000u);
    EXPECT_EQ(got.firmware.sections[1].bytes.size(), 10u);
    EXPECT_EQ(got.firmware.boot, want.firmware.boot);
    EXPECT_EQ(got.firmware.sections, want.firmware.sections);
}

// The loader takes an image whose table ends before byte 256, reading the
// rest of the header as zero; what the device is compared with must follow.
TEST(ReadExpectedFirmware, ImageShorterThanTheWholeHeaderIsReadAsTheLoaderReadsIt) {
    const testimage::Bytes image = testimage::BuildImage({"K2", std::nullopt, {{0x10, testimage::Filled(8, 0xEE)}}});
    ASSERT_LT(image.size(), 256u);
    const TempFile file(image);
    const ExpectedLoad load = ReadExpectedFirmware(file.path());
    ASSERT_TRUE(load.ok) << load.reason;
    ASSERT_EQ(load.firmware.sections.size(), 1u);
    EXPECT_EQ(load.firmware.sections[0], (ReceivedSection{0x10, testimage::Filled(8, 0xEE)}));
}

// A header alone can name gigabytes; a download carries no more than
// kMaxCarriedBlocks blocks, so neither does what the device is compared with.
TEST(ReadExpectedFirmware, RefusesSectionsLargerThanADownloadCanCarryWithoutReadingThem) {
    struct Case {
        const char* name;
        std::function<void(testimage::Bytes&)> table;
        const char* reason;
    };
    const Case cases[] = {
        {"fourteen sections over the same bytes, one block past the state word's count",
         [](testimage::Bytes& h) {
             Put32(h, 12, 14);
             for (std::uint32_t i = 0; i < 14; ++i) {
                 Put32(h, 32 + 16 * i, 256);
                 Put32(h, 32 + 16 * i + 8, std::uint32_t(i < 13 ? 3600 : kMaxCarriedBlocks + 1 - 13 * 3600) * 1024);
             }
         },
         "more blocks than a download can count"},
        {"a boot section one block larger than a download can carry",
         [](testimage::Bytes& h) {
             Put32(h, 12, 2);
             Put32(h, 32, 256);
             Put32(h, 36, 0xFFFFFFFF);
             Put32(h, 40, std::uint32_t(kMaxCarriedBytes + 1024));
             Put32(h, 48, 256);
             Put32(h, 56, 16);
         },
         "boot section is larger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testimage::Bytes header(256, 0);
        c.table(header);
        const TempFile file(header);
        ASSERT_EQ(::truncate(file.path().c_str(), off_t(kSparseFileSize)), 0);
        const std::uint64_t before = BytesReadSoFar();
        const ExpectedLoad load = ReadExpectedFirmware(file.path());
        EXPECT_LT(BytesReadSoFar() - before, 4096u);
        EXPECT_FALSE(load.ok);
        EXPECT_NE(load.reason.find(c.reason), std::string::npos) << load.reason;
    }
}

}  // namespace
}  // namespace tavrin::device
