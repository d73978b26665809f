// SPDX-License-Identifier: MIT
// Output that nobody reads (a front end that hangs on `download --json`,
// Ctrl-S in a terminal) must hold neither the protocol nor a cancel: the
// device gets every packet on time, a signal still ends the run at once, and
// output that never gets out is given up at the end with the exit code
// telling the outcome all the same.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using testcli::CliProcess;
using testcli::Event;
using testcli::OfKind;

// A pipe of the least size the system allows (one page, 4 KiB), which the
// run gets as its stdout. The test's ends are closed with it.
struct SmallPipe {
    SmallPipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        readEnd = ends[0];
        writeEnd = ends[1];
        ::fcntl(writeEnd, F_SETPIPE_SZ, 4096);
    }
    ~SmallPipe() {
        closeWriteEnd();
        if (readEnd >= 0) ::close(readEnd);
    }
    // Once the run holds it, so the test sees the end of the output.
    void closeWriteEnd() {
        if (writeEnd >= 0) ::close(writeEnd);
        writeEnd = -1;
    }
    // Fills it up, as a reader that stopped long ago would have left it.
    void fill() {
        const int flags = ::fcntl(writeEnd, F_GETFL);
        ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
        const std::vector<char> bytes(4096, '#');
        while (::write(writeEnd, bytes.data(), bytes.size()) > 0) {
        }
        while (::write(writeEnd, bytes.data(), 1) > 0) {
        }
        ::fcntl(writeEnd, F_SETFL, flags);  // the run writes as to any pipe, blocking
    }
    // Everything until the run has gone.
    std::string readAll() const {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        return text;
    }

    int readEnd = -1;
    int writeEnd = -1;
};

double Millis(steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The whole download with its events piling up unread: the device gets every
// packet on time, and once the reader comes back every event arrives whole
// and in order, from start to end.
TEST(DownloadOutput, AReaderThatStallsHoldsNeitherThePacketsNorTheEvents) {
    const testimage::TempFile image(testcli::PlainImage());
    const auto device = testcli::OpenVirtualDevice();
    ASSERT_TRUE(device);
    SmallPipe out;
    ASSERT_GE(out.readEnd, 0);
    CliProcess cli({"download", "--json", "--port", device->portPath(), image.path()}, {out.writeEnd, -1});
    out.closeWriteEnd();

    ASSERT_TRUE(device->waitForEnd(80s)) << "the download stalled with its output; stderr:\n" << cli.err();
    for (const auto& record : device->records()) {
        SCOPED_TRACE("packet " + std::to_string(record.index));
        EXPECT_TRUE(record.accepted()) << record.rejection;
        // A gap held up by the output is late by as long as the reader stalls.
        if (record.gap) {
            EXPECT_LT(Millis(*record.gap - *record.requiredGap), 100.0);
        }
    }

    const std::string text = out.readAll();  // back to reading, until the run has gone
    ASSERT_EQ(cli.wait(20s), kExitOk) << cli.err();
    const std::vector<Event> events = testcli::ParseEventLines(text);
    // Progress events queued while nobody read were replaced by later ones.
    ASSERT_NO_FATAL_FAILURE(testcli::ExpectSoundSequence(events, 3600));
    EXPECT_EQ(testcli::EventsByPort(events).size(), 1u);
    EXPECT_EQ(OfKind(events, "status").back()["text"], "Download Complete!");
    EXPECT_EQ(OfKind(events, "progress").back()["sent_bytes"], 700);
    EXPECT_EQ(events.back()["outcome"], "complete");
}

// stdout full from the start and never read: a signal still cancels at once
// and the run ends within a second, whatever it had left to print; the
// messages on stderr are not held up behind stdout.
TEST(DownloadOutput, ASignalEndsARunWhoseOutputIsStuck) {
    const testimage::TempFile image(testcli::PlainImage());
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "lines");
        const auto device = testcli::OpenVirtualDevice();
        ASSERT_TRUE(device);
        SmallPipe out;
        ASSERT_GE(out.readEnd, 0);
        out.fill();
        std::vector<std::string> args = {"download", "--port", device->portPath(), image.path()};
        if (json) args.insert(args.begin() + 1, "--json");
        CliProcess cli(args, {out.writeEnd, -1});
        out.closeWriteEnd();
        ASSERT_TRUE(device->waitForPackets(1, 5s)) << cli.err();

        const auto signalled = steady_clock::now();
        cli.signal(SIGTERM);
        EXPECT_EQ(cli.wait(5s), kExitCancelled) << cli.err();
        EXPECT_LT(steady_clock::now() - signalled, 1s);
        if (!json) {
            EXPECT_NE(cli.err().find("cancelled"), std::string::npos) << cli.err();
        }
        EXPECT_FALSE(device->waitForPackets(2, 1200ms)) << "a packet went out after the signal";
    }
}

// Output that cannot be written at all is given up a little after the work
// is done; the exit code still says how it went.
TEST(DownloadOutput, OutputThatCannotBeWrittenIsGivenUpAtTheEnd) {
    testcli::TempDir dir;
    const std::string image = dir.file("bad.zpr");
    testcli::WriteFile(image, std::vector<std::uint8_t>(300, 0x11));  // its checksum is wrong
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"download --json, its start and end", {"download", "--json", "--port", "virtual", image}, kExitImageRefused},
        {"test, the virtual device's verdict", {"test", "--port", "virtual"}, kExitOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallPipe out;
        ASSERT_GE(out.readEnd, 0);
        out.fill();
        const auto started = steady_clock::now();
        CliProcess cli(c.args, {out.writeEnd, -1});
        out.closeWriteEnd();
        EXPECT_EQ(cli.wait(10s), c.exitCode) << cli.err();
        const auto took = steady_clock::now() - started;
        EXPECT_GT(took, 1500ms) << "gave up without waiting for the reader";
        EXPECT_LT(took, 5s);
    }
}

}  // namespace
}  // namespace tavrin
