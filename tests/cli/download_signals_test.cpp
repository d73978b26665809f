#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "cli/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"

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
        EXPECT_EQ(cli.wait(seconds(5)), cli::kExitCancelled) << cli.err();
        EXPECT_FALSE(device->waitForPackets(sentBeforeSignal + 1, milliseconds(1500)))
            << "a packet went out after the signal";
        EXPECT_NE(cli.err().find("cancelled"), std::string::npos) << cli.err();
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
    EXPECT_EQ(cli.wait(seconds(120)), cli::kExitOk) << "stderr:\n" << cli.err();
}

}  // namespace
}  // namespace tavrin
