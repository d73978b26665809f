// SPDX-License-Identifier: MIT
// Faults during a real download on a pseudo-terminal: the device pulled, the
// image rewritten behind the download's back, another program after the port.
// None of them may end in "Download Complete!".

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "device/virtual_device.h"
#include "protocol/protocol_settings.h"
#include "serial/system_serial_port.h"
#include "serial/uucp_lock.h"
#include "support/cli_process.h"
#include "support/json_events.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using testcli::CliProcess;
using testcli::RunCli;
using testcli::TempDir;

// An image of the plain path ("PLAIN") or of the entry path ("VORTA M2").
std::string PackImage(const TempDir& dir, const std::string& product) {
    const std::string data = dir.file("app.bin");
    testcli::WriteFile(data, std::vector<std::uint8_t>(3000, 0x5A));
    const std::string image = dir.file("image.zpr");
    EXPECT_EQ(RunCli({"pack", "-o", image, "--product", product, "--section", "0x08010000:" + data}).exitCode, 0);
    return image;
}

std::unique_ptr<device::VirtualDevice> OpenDevice() {
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    EXPECT_TRUE(device) << error;
    return device;
}

void ExpectNoCompletion(const CliProcess& run) {
    EXPECT_EQ(run.out().find("Download Complete!"), std::string::npos) << run.out();
}

// A download of a packed image into the virtual device, under way: its first
// packet has arrived.
class DownloadFaults : public ::testing::Test {
protected:
    // An image of `product` packed here, or the one at `packed`.
    void StartDownload(const std::string& product, const std::string& packed = "") {
        image = packed.empty() ? PackImage(dir, product) : packed;
        device = OpenDevice();
        ASSERT_TRUE(device);
        run = std::make_unique<CliProcess>(std::vector<std::string>{"download", "--port", device->portPath(), image});
        ASSERT_TRUE(device->waitForPackets(1, 5s));
    }

    TempDir dir;
    std::string image;
    std::unique_ptr<device::VirtualDevice> device;
    std::unique_ptr<CliProcess> run;
};

// The adapter is pulled during the ten seconds after the signature: the
// download ends then, not at its next write.
TEST_F(DownloadFaults, APulledAdapterEndsTheDownloadAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartDownload("PLAIN"));
    device.reset();  // closes its end: the port hangs up
    const auto pulled = std::chrono::steady_clock::now();
    EXPECT_EQ(run->wait(8s), 5);
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, 3s);
    EXPECT_NE(run->err().find("Write CommPort Fail"), std::string::npos) << run->err();
    ExpectNoCompletion(*run);
}

// Bytes of the image changed during the first wait by ways that keep its size
// and times: cp -p, rsync -t, touch -r or unpacking an archive put the time
// back; a shared writable mapping, written once before the download, moves
// no time at all (and nothing is synced).
struct ContentChange {
    const char* name;
    bool throughMapping;
};

class ImageBytesChanged : public DownloadFaults, public ::testing::WithParamInterface<ContentChange> {};

TEST_P(ImageBytesChanged, EndsWithAFileErrorAndTheChangedBlockNeverGoes) {
    const TempDir mapDir;
    const std::string imageToMap = PackImage(mapDir, "PLAIN");
    std::uint8_t* mapped = nullptr;
    std::size_t mappedSize = 0;
    if (GetParam().throughMapping) {
        const int fd = ::open(imageToMap.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        mappedSize = std::size_t(std::filesystem::file_size(imageToMap));
        void* at = ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        ASSERT_NE(at, MAP_FAILED);
        mapped = static_cast<std::uint8_t*>(at);
        // The page is writable and dirty before the download (volatile: a
        // write of the same value is still a write).
        *static_cast<volatile std::uint8_t*>(&mapped[1000]) = mapped[1000];
    }
    ASSERT_NO_FATAL_FAILURE(StartDownload("PLAIN", GetParam().throughMapping ? imageToMap : ""));

    struct stat before {};
    ASSERT_EQ(::stat(image.c_str(), &before), 0);
    if (mapped) {
        mapped[1000] ^= 0xA5;
        mapped[1001] ^= 0xA5;
    } else {
        const int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "\xA5\xA5", 2, 1000), 2);
        ::close(fd);
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), times, 0), 0);
    }
    struct stat after {};
    ASSERT_EQ(::stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    EXPECT_EQ(run->wait(40s), 5);
    if (mapped) ::munmap(mapped, mappedSize);
    EXPECT_NE(run->err().find("文件出错"), std::string::npos) << run->err();
    ExpectNoCompletion(*run);
    device->stop();
    // The product type is unchanged and may go; the first block holds the
    // changed bytes and never does.
    for (const auto& record : device->records()) EXPECT_NE(record.kind, device::PacketKind::DataBlock);
}

INSTANTIATE_TEST_SUITE_P(Cli, ImageBytesChanged,
                         ::testing::Values(ContentChange{"RewrittenInPlaceWithItsTimeKept", false},
                                           ContentChange{"ThroughASharedMappingWrittenBeforeTheStart", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program trying the port at any moment of a download, the gaps
// between a close and the next reopen included, is refused; once the
// download has ended the port is free.
TEST_F(DownloadFaults, ThePortIsHeldFromStartToEnd) {
    ASSERT_NO_FATAL_FAILURE(StartDownload("VORTA M2"));  // entry path: reopens at 20 ms and 120 ms

    const auto lockFile = kLockDirectory / LockFileName(device->portPath());
    const bool lockDirectoryWritable = ::access(kLockDirectory.c_str(), W_OK) == 0;
    int attempts = 0;
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        auto other = CreateSystemSerialPort();
        const PortResult result = other->open(device->portPath(), S115O);
        ASSERT_FALSE(result.ok()) << "another program got the port at attempt " << attempts;
        EXPECT_NE(result.reason.find("busy"), std::string::npos) << result.reason;
        if (lockDirectoryWritable) {
            EXPECT_TRUE(std::filesystem::exists(lockFile));
        }
        ++attempts;
    }
    EXPECT_GE(device->records().size(), 3u) << "the reopens happened while others tried";

    run->signal(SIGINT);
    EXPECT_EQ(run->wait(5s), 4);
    ExpectNoCompletion(*run);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    auto after = CreateSystemSerialPort();
    EXPECT_TRUE(after->open(device->portPath(), S115O).ok());
}

// A second instance on a port that a download holds is told which process
// has it, in its message and in the JSON end event, and sends nothing.
TEST_F(DownloadFaults, ASecondInstanceIsToldWhichProcessHoldsThePort) {
    ASSERT_NO_FATAL_FAILURE(StartDownload("PLAIN"));
    const std::string holder = "in use by process " + std::to_string(run->pid()) + " (tavrin-cli)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"test", {"test", "--port", device->portPath()}},
        {"download", {"download", "--port", device->portPath(), image}},
        {"download --json", {"download", "--json", "--port", device->portPath(), image}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto second = RunCli(c.args);
        EXPECT_EQ(second.exitCode, 3) << second.out << second.err;
        EXPECT_NE((second.out + second.err).find("Device or resource busy: " + holder), std::string::npos)
            << second.out << second.err;
        if (c.args[1] == "--json") {
            const auto events = testcli::ParseEventLines(second.out);
            ASSERT_FALSE(events.empty());
            EXPECT_NE(events.back()["reason"].get<std::string>().find(holder), std::string::npos) << second.out;
        }
    }
    const std::size_t packets = device->records().size();
    run->signal(SIGINT);
    EXPECT_EQ(run->wait(5s), 4);
    device->stop();
    EXPECT_EQ(device->records().size(), packets) << "a refused instance sent something";
}

}  // namespace
}  // namespace tavrin
