// SPDX-License-Identifier: MIT
// `download --json` run as a production station would: stdout holds nothing
// but events, one whole object per line, and each port's events run from
// `start` to `end` whatever the outcome, with several ports interleaved.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/exit_codes.h"
#include "device/virtual_device.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"

namespace tavrin {
namespace {

using std::chrono::seconds;
using testcli::CliProcess;
using testcli::Event;
using testcli::OfKind;

// Real time is looser than the promised second: allow for a loaded machine.
constexpr double kRealTimeGap = 1.5;

// Two virtual devices and a port that does not exist, side by side: both
// downloads complete, the missing port ends at once, and the lines of all
// three interleave whole.
TEST(DownloadJson, PortsSideBySideEachRunFromStartToTheirEnd) {
    const testimage::TempFile image(testcli::PlainImage());
    const std::string missing = "/dev/tavrin-no-such-port";
    CliProcess cli({"download", "--json", "--port", "virtual", "--port", "virtual", "--port", missing, image.path()});
    ASSERT_EQ(cli.wait(seconds(120)), kExitOpenFailed) << cli.err();

    const auto byPort = testcli::EventsByPort(testcli::ParseEventLines(cli.out()));
    ASSERT_EQ(byPort.size(), 3u) << cli.out();
    int completed = 0;
    for (const auto& [port, events] : byPort) {
        SCOPED_TRACE(port);
        ASSERT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, kRealTimeGap));
        EXPECT_EQ(events.front()["image"], image.path());
        EXPECT_EQ(events.front()["sequence"], "plain");
        EXPECT_EQ(events.front()["product_hex"], "504c41494e");  // "PLAIN"
        const Event& end = events.back();
        if (port == missing) {
            EXPECT_EQ(end["outcome"], "open_failed");
            EXPECT_EQ(end["message"], "Open CommPort Fail");
            EXPECT_NE(end["reason"].get<std::string>().find("no such port"), std::string::npos) << end;
            EXPECT_EQ(end["reason_code"], "not_found");
            EXPECT_EQ(end["exit_code"], kExitOpenFailed);
            EXPECT_TRUE(OfKind(events, "progress").empty());
            continue;
        }
        ++completed;
        EXPECT_EQ(port.rfind("virtual /dev/", 0), 0u);
        EXPECT_EQ(end["outcome"], "complete");
        EXPECT_EQ(end["message"], "Download Complete!");
        EXPECT_TRUE(end["reason_code"].is_null()) << end;
        EXPECT_EQ(end["exit_code"], kExitOk);
        const std::vector<Event> progress = OfKind(events, "progress");
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back()["sent_bytes"], 700);
        EXPECT_EQ(progress.back()["total_bytes"], 700);
        EXPECT_EQ(OfKind(events, "status").back()["text"], "Download Complete!");
    }
    EXPECT_EQ(completed, 2);
    // The virtual devices' verdicts stay out of the events.
    EXPECT_NE(cli.err().find("verdict: match"), std::string::npos) << cli.err();
}

// A download under way, in events.
class DownloadJsonFaults : public ::testing::Test {
protected:
    void Start() {
        device = testcli::OpenVirtualDevice();
        ASSERT_TRUE(device);
        run = std::make_unique<CliProcess>(std::vector<std::string>{"download", "--json", "--port", device->portPath(), image.path()});
        ASSERT_TRUE(device->waitForPackets(1, seconds(5))) << run->err();
    }
    // The one port's events, sound from start to end, and its end.
    Event End() {
        const std::vector<Event> events = testcli::ParseEventLines(run->out());
        EXPECT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, kRealTimeGap));
        EXPECT_EQ(testcli::EventsByPort(events).size(), 1u);
        EXPECT_TRUE(OfKind(events, "status").empty() || OfKind(events, "status").back()["text"] != "Download Complete!");
        return events.empty() ? Event() : events.back();
    }

    testimage::TempFile image{testcli::PlainImage()};
    std::unique_ptr<device::VirtualDevice> device;
    std::unique_ptr<CliProcess> run;
};

TEST_F(DownloadJsonFaults, CancelledBySignal) {
    ASSERT_NO_FATAL_FAILURE(Start());
    run->signal(SIGTERM);
    ASSERT_EQ(run->wait(seconds(5)), kExitCancelled) << run->err();
    const Event end = End();
    EXPECT_EQ(end["outcome"], "cancelled");
    EXPECT_EQ(end["exit_code"], kExitCancelled);
}

TEST_F(DownloadJsonFaults, AdapterPulledIsAWriteFailure) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string pulledPort = device->portPath();
    device.reset();  // the port hangs up
    ASSERT_EQ(run->wait(seconds(8)), kExitWriteFailed) << run->err();
    const Event end = End();
    EXPECT_EQ(end["outcome"], "write_failed");
    EXPECT_EQ(end["message"], "Write CommPort Fail");
    EXPECT_EQ(end["exit_code"], kExitWriteFailed);
    // Why, as the windows show it under the text: the port that went away.
    ASSERT_TRUE(end["reason"].is_string()) << end;
    EXPECT_NE(end["reason"].get<std::string>().find(pulledPort + ": "), std::string::npos) << end;
    EXPECT_NE(end["reason"].get<std::string>().find("gone"), std::string::npos) << end;
    EXPECT_EQ(end["reason_code"], "not_found");
}

// The next step that reads the image (Identify, 11 s in) finds it changed.
TEST_F(DownloadJsonFaults, ImageRewrittenDuringTheDownloadIsAFileError) {
    ASSERT_NO_FATAL_FAILURE(Start());
    image.Write(testimage::Filled(900, 0x33));
    ASSERT_EQ(run->wait(seconds(20)), kExitWriteFailed) << run->err();
    const Event end = End();
    EXPECT_EQ(end["outcome"], "file_error");
    EXPECT_EQ(end["message"], "文件出错");
    EXPECT_EQ(end["reason"], "the image has changed since it was checked");
    EXPECT_TRUE(end["reason_code"].is_null()) << end;
    EXPECT_EQ(end["exit_code"], kExitWriteFailed);
}

// Refused before anything is sent: every port still has its start (with what
// cannot be known null) and its end; a file name that is no UTF-8 still
// makes JSON.
TEST(DownloadJson, ARefusedImageEndsEveryPortAsAFileError) {
    testcli::TempDir dir;
    const std::string image = dir.file("bad-\xff.zpr");
    testcli::WriteFile(image, std::vector<std::uint8_t>(300, 0x11));  // its checksum is wrong
    auto a = testcli::OpenVirtualDevice(), b = testcli::OpenVirtualDevice();
    ASSERT_TRUE(a && b);
    CliProcess cli({"download", "--json", "--port", a->portPath(), "--port", b->portPath(), image});
    ASSERT_EQ(cli.wait(seconds(10)), kExitImageRefused) << cli.err();

    const auto byPort = testcli::EventsByPort(testcli::ParseEventLines(cli.out()));
    ASSERT_EQ(byPort.size(), 2u) << cli.out();
    for (const auto& [port, events] : byPort) {
        SCOPED_TRACE(port);
        ASSERT_EQ(events.size(), 2u) << cli.out();
        EXPECT_EQ(events[0]["event"], "start");
        EXPECT_TRUE(events[0]["product"].is_null());
        EXPECT_TRUE(events[0]["product_hex"].is_null());
        EXPECT_TRUE(events[0]["estimated_seconds"].is_null());
        EXPECT_EQ(events[1]["outcome"], "file_error");
        EXPECT_EQ(events[1]["message"], "文件出错");
        EXPECT_FALSE(events[1]["reason"].get<std::string>().empty());
        EXPECT_EQ(events[1]["exit_code"], kExitImageRefused);
    }
    a->stop();
    EXPECT_EQ(a->bytesReceived(), 0u);
}

// Port names are the user's bytes: in the events they are shown escaped, and
// names that differ only in bytes that are no UTF-8 (or a name spelling such
// an escape out) still get a label each.
TEST(DownloadJson, PortLabelsStayApartWhateverTheBytes) {
    const testimage::TempFile image(testcli::PlainImage());
    const std::string base = "/dev/tavrin-no-such-";
    CliProcess cli({"download", "--json", "--port", base + "\xff", "--port", base + "\xfe", "--port", base + "\\xFF",
                    image.path()});
    ASSERT_EQ(cli.wait(seconds(10)), kExitOpenFailed) << cli.err();

    const auto byPort = testcli::EventsByPort(testcli::ParseEventLines(cli.out()));
    std::vector<std::string> labels;
    for (const auto& [port, events] : byPort) {
        labels.push_back(port);
        ASSERT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, kRealTimeGap));
        EXPECT_EQ(events.back()["outcome"], "open_failed") << port;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{base + "\\xFE", base + "\\xFF", base + "\\xFF #2"})) << cli.out();
}

}  // namespace
}  // namespace tavrin
