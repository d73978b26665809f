// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "device/virtual_device.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"
#include "support/line_lock.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using testcli::RunCli;

// A header whose stored CRC-32 does not match its (empty) payload.
std::string writeBadImage() {
    // A fixed path: the test that calls this removes the file when it is done.
    const std::string path = "/tmp/tavrin_download_errors_bad.zpr";
    // The explicit count matters, as it makes 256 real zero bytes; the lines below then change
    // only the lowest byte of the length and of the checksum.
    std::string bytes(256, '\0');
    bytes[0] = 4;           // payload length 4 ...
    bytes[4] = 0x55;        // ... and a checksum that cannot be right
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Failures that come before anything is sent: each has its exit code and says why.
TEST(DownloadCommand, RefusalsBeforeSendingHaveTheirExitCodeAndReason) {
    const std::string bad = writeBadImage();
    const std::string data = "/tmp/tavrin_download_errors.bin";
    const std::string good = "/tmp/tavrin_download_errors_good.zpr";
    std::ofstream(data) << "firmware";
    // Stops the test on failure, because the port cases need an image that passes its checks;
    // otherwise they would be refused for the image with 2 instead of for the port with 3.
    ASSERT_EQ(RunCli({"pack", "-o", good, "--product", "ERR-1", "--section", "0x08010000:" + data}).exitCode, 0);
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    ASSERT_TRUE(device) << error;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // Each case has one thing wrong that decides its exit code. The image cases name the virtual
    // device's working port, and the port cases use the good image. The last one has two faults,
    // no port and a bad image, and expects 1 rather than 2: the missing option is reported ahead
    // of the checksum.
    const std::vector<Case> cases = {
        {"image missing", {"download", "--port", device->portPath(), "/tmp/tavrin-no-such.zpr"}, 2, "cannot open"},
        {"image fails its checksum", {"download", "--port", device->portPath(), bad}, 2, "CRC"},
        {"port missing", {"download", "--port", "/dev/tavrin-no-such-port", good}, 3, "Open CommPort Fail"},
        {"port missing, the reason", {"download", "--port", "/dev/tavrin-no-such-port", good}, 3,
         "/dev/tavrin-no-such-port: no such port"},
        {"port not a serial port", {"download", "--port", data, good}, 3, "not a serial port"},
        {"port a pseudo-terminal's master", {"download", "--port", "/dev/ptmx", good}, 3,
         "/dev/ptmx: the master side of a pseudo-terminal, not a serial port"},
        {"test on a pseudo-terminal's master", {"test", "--port", "/dev/ptmx"}, 3,
         "/dev/ptmx: the master side of a pseudo-terminal, not a serial port"},
        {"simulate expecting a missing image", {"simulate", "--expect", "/tmp/tavrin-no-such.zpr"}, 1, "--expect"},
        {"simulate writing its transcript into a device", {"simulate", "--transcript", "/dev/full"}, 1, "not a regular file"},
        {"no port given", {"download", bad}, 1, "--port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // Both streams are searched together, so a case fixes the wording but not the stream it
        // goes to.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    }
    device->stop();
    // Only the two image cases name this device, so zero bytes means that a refused image sent
    // nothing to a port that was there to take it.
    EXPECT_EQ(device->bytesReceived(), 0u);
    for (const auto& f : {bad, good, data}) std::remove(f.c_str());
}

// A line that keeps its parity bits whatever is asked (locked, as an adapter
// without odd parity keeps its own): the first setting with odd parity is
// refused with the reason, before anything goes out.
TEST(DownloadCommand, ALineThatDoesNotTakeOddParityIsRefusedBeforeAnythingIsSent) {
    const testimage::TempFile image(testcli::PlainImage());
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    ASSERT_TRUE(device) << error;
    // LockLine returns an empty string on success and otherwise the reason. Where the line cannot
    // be locked the condition cannot be set up, so the test is skipped, not failed.
    if (const std::string why = test::LockLine(device->portPath(), {0, 0, PARENB | PARODD}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string reason = device->portPath() + ": the port did not take odd parity";

    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // In the JSON case --json has to stay the second argument, because the check in the loop looks
    // for it at args[1].
    const Case cases[] = {
        {"download", {"download", "--port", device->portPath(), image.path()}},
        {"download --json", {"download", "--json", "--port", device->portPath(), image.path()}},
        {"test", {"test", "--port", device->portPath()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        // --json says it in its end event, the others on stderr.
        EXPECT_NE((run.out + run.err).find("Open CommPort Fail"), std::string::npos) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(reason), std::string::npos) << run.out << run.err;
        // Neither success text may appear: the first belongs to a finished download, the second to
        // the test command.
        EXPECT_EQ(run.out.find("Download Complete!"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Send Test Code !"), std::string::npos) << run.out;
        if (c.args[1] == "--json") {
            const auto events = testcli::ParseEventLines(run.out);
            // back() on an empty list is undefined, so the test stops here if no event was parsed.
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back()["event"], "end");
            EXPECT_EQ(events.back()["message"], "Open CommPort Fail");
            // The JSON event keeps the general message and the port's own reason in separate
            // fields, and the reason must match exactly, not just be contained.
            EXPECT_EQ(events.back()["reason"], reason);
        }
    }
    device->stop();
    // All three commands were given this device's port, so the zero covers each of them.
    EXPECT_EQ(device->bytesReceived(), 0u);
}

}  // namespace
}  // namespace tavrin
