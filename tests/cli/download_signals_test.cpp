// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testcli::CliProcess;
using testcli::PlainImage;

// A closed terminal must not leave the device half-written by a killed
// process any more than Ctrl-C may: each signal cancels, the next packet
// (a second after the first) never goes out, and the exit code says so.
TEST(DownloadStopSignals, EachCancelsBeforeTheNextPacket) {
    const testimage::TempFile image(PlainImage());
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        const auto device = testcli::OpenVirtualDevice();
        ASSERT_TRUE(device);
        CliProcess cli({"download", "--port", device->portPath(), image.path()});
        ASSERT_TRUE(device->waitForPackets(1, seconds(5))) << cli.err();
        const std::size_t sentBeforeSignal = device->records().size();

        cli.signal(number);
        EXPECT_EQ(cli.wait(seconds(5)), kExitCancelled) << cli.err();
        EXPECT_FALSE(device->waitForPackets(sentBeforeSignal + 1, milliseconds(1500)))
            << "a packet went out after the signal";
        EXPECT_NE(cli.err().find("cancelled"), std::string::npos) << cli.err();
    }
}

// Whether the program has begun its own work: the first thing main does
// after holding the stop signals is to ignore SIGPIPE, which shows in
// /proc. (Before main nothing of the program's own runs at all.)
bool PastTheFirstInstructions(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) != 0) continue;
        const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
        return (ignored >> (SIGPIPE - 1)) & 1;
    }
    return false;
}

// A signal while the arguments are still being read, before the command has
// begun, or as the download starts: it is a cancel like any other, reported
// as one (start and end in JSON), never a kill.
TEST(DownloadStopSignals, ASignalInTheFirstMillisecondsIsACancel) {
    const testimage::TempFile image(PlainImage());
    struct Case {
        const char* name;
        bool json;
        int number;
        milliseconds after;
    };
    const std::vector<Case> cases = {
        {"SIGTERM at once", false, SIGTERM, milliseconds(0)},
        {"SIGTERM at once, JSON", true, SIGTERM, milliseconds(0)},
        {"SIGINT after 1 ms", false, SIGINT, milliseconds(1)},
        {"SIGHUP after 3 ms, JSON", true, SIGHUP, milliseconds(3)},
        {"SIGTERM after 10 ms, JSON", true, SIGTERM, milliseconds(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = testcli::OpenVirtualDevice();
        ASSERT_TRUE(device);
        std::vector<std::string> args = {"download", "--port", device->portPath(), image.path()};
        if (c.json) args.insert(args.begin() + 1, "--json");
        CliProcess cli(args);
        ASSERT_TRUE(cli.started());
        const auto until = std::chrono::steady_clock::now() + seconds(5);
        while (!PastTheFirstInstructions(cli.pid()) && std::chrono::steady_clock::now() < until) {
        }
        std::this_thread::sleep_for(c.after);
        cli.signal(c.number);

        ASSERT_EQ(cli.wait(seconds(5)), kExitCancelled) << "killed, or not cancelled\n" << cli.out() << cli.err();
        if (c.json) {
            const auto events = testcli::ParseEventLines(cli.out());
            ASSERT_GE(events.size(), 2u) << cli.out();
            EXPECT_EQ(events.front()["event"], "start");
            EXPECT_EQ(events.back()["event"], "end");
            EXPECT_EQ(events.back()["outcome"], "cancelled");
            EXPECT_EQ(events.back()["exit_code"], kExitCancelled);
        } else {
            EXPECT_NE(cli.err().find("cancelled"), std::string::npos) << cli.err();
        }
        EXPECT_EQ(cli.out().find("Download Complete!"), std::string::npos) << cli.out();
        // The first packet goes out at once; a cancel leaves it the only one.
        EXPECT_FALSE(device->waitForPackets(2, milliseconds(1200))) << "the download went on";
    }
}

// `download ... | head -1`: once the reader has gone every write to stdout
// fails, and the download must still run to its end.
TEST(DownloadOutput, AReaderThatWentAwayDoesNotStopTheDownload) {
    const testimage::TempFile image(PlainImage());
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    CliProcess cli({"download", "--port", "virtual", image.path()}, {pipeEnds[1], -1});
    ::close(pipeEnds[1]);
    EXPECT_EQ(cli.wait(seconds(120)), kExitOk) << "stderr:\n" << cli.err();
}

}  // namespace
}  // namespace tavrin
