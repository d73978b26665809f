// SPDX-License-Identifier: MIT
// Starting a download or the test code: what is refused, what the window
// shows, and that there is never more than one worker.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <vector>

#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "engine/exit_codes.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

// Runs the engine against a fake port, a recording window and virtual time. A start that is turned
// down answers at once through the refusal in its StartResult, while an accepted one goes on in a
// worker thread, whose result WaitUntilIdle hands back. For an accepted start, the port's and
// window's records are therefore read after that call, except where a held clock or a port
// callback catches the worker alive.
TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(100)}}}; }

TEST(StartDownload, OpensTheGivenPortAtS100EAndTurnsBusy) {
    EngineRig rig(PlainImage());
    rig.window.selectPort("/dev/ttyUSB7");
    // Held before the start, so that the worker stops in its first wait; in free virtual time the
    // run could be over before IsBusy is asked.
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    EXPECT_EQ(rig.port.lastPortName(), "/dev/ttyUSB7");
    // One entry means one open so far; a whole download opens the port a second time.
    EXPECT_EQ(rig.port.openSettings(), std::vector<LineSetting>{S100E});
    EXPECT_TRUE(rig.engine.IsBusy());
    EXPECT_EQ(rig.engine.CurrentOutcome(), Outcome::Running);
    rig.engine.Cancel();
    rig.engine.WaitUntilIdle();
}

struct RefusedStart {
    const char* name;
    bool selectPort;
    bool portOpens;
    const char* reason;
};

class StartRefused : public ::testing::TestWithParam<RefusedStart> {};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedStart; without it a failing case is printed as raw bytes.
void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

TEST_P(StartRefused, SaysWhyAndStartsNothing) {
    const RefusedStart c = GetParam();
    // Both kinds of run must refuse alike, differing only in the reported kind, and each gets a
    // fresh rig so that no log or port state carries over.
    for (bool test : {false, true}) {
        SCOPED_TRACE(test ? "test" : "download");
        EngineRig rig(PlainImage());
        if (!c.selectPort) rig.window.selectPort(std::nullopt);
        if (!c.portOpens) rig.port.failOpen(1);
        const StartResult start = test ? rig.StartTest() : rig.Start();
        EXPECT_FALSE(start.started);
        EXPECT_EQ(start.refusal.outcome, Outcome::OpenFailed);
        EXPECT_EQ(start.refusal.message, "Open CommPort Fail");
        EXPECT_EQ(start.refusal.reason, c.reason);
        EXPECT_EQ(start.refusal.kind, test ? RunKind::Test : RunKind::Download);
        EXPECT_FALSE(rig.engine.IsBusy());
        EXPECT_TRUE(rig.window.log().empty());
        EXPECT_FALSE(rig.port.isOpen());
        EXPECT_TRUE(rig.port.writes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StartRefused,
    ::testing::Values(RefusedStart{"NoPortSelected", false, true, "No port is selected."},
                      RefusedStart{"PortDoesNotOpen", true, false, "COM1: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartDownload, NeedsAnImage) {
    VirtualClock time;
    FakeSerialPort port(&time);
    RecordingWindow window;
    // Built by hand because the rig comes with an image loaded. The engine is declared last and so
    // destroyed first, while its window, port and clock still exist.
    DownloadEngine engine(window, port, time);
    const StartResult start = engine.StartDownload("COM1");
    EXPECT_EQ(start.refusal.outcome, Outcome::FileError);
    EXPECT_EQ(start.refusal.exitCode, kExitImageRefused);
    // No open at all: the missing image is noticed before the port is touched.
    EXPECT_EQ(port.opens(), 0);
}

// One worker at a time: the port flag drops during every reopen, but the busy
// state is the worker's own.
TEST(StartDownload, WhileAWorkerIsAliveEverythingIsRefused) {
    EngineRig rig(PlainImage());
    // The callback gets the number of the open, and open 1 belongs to the start itself. Calls made
    // from inside open 2 reach the engine in the middle of the run.
    rig.port.onOpen([&](int number) {
        if (number != 2) return;  // the reopen at state 0, with the port flag down
        EXPECT_EQ(rig.Start().refusal.outcome, Outcome::ThreadFailed);
        EXPECT_EQ(rig.StartTest().refusal.outcome, Outcome::ThreadFailed);
        EXPECT_EQ(rig.engine.LoadImageFile(rig.image->path()).status, LoadStatus::CannotOpen);
    });
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    // The start's own open and one reopen; the refused starts added none.
    EXPECT_EQ(rig.port.opens(), 2);
    EXPECT_TRUE(rig.window.messages().empty());

    // Once the worker has ended the next start runs (and joins the old thread).
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
}

TEST(LoadImageFile, AFailedLoadKeepsThePreviousImage) {
    EngineRig rig(PlainImage());
    Bytes bad = BuildTestImage({"OTHER", std::nullopt, {{0x1000, Pattern(10)}}});
    // Offset 40 is the low byte of the first section's size (table at 32, size at + 8). It goes
    // from 10 to 11 after sealing, so the stored CRC-32 no longer matches while the payload length
    // still does.
    bad[40] ^= 1;
    TempImageFile other(bad);
    EXPECT_EQ(rig.engine.LoadImageFile(other.path()).status, LoadStatus::ChecksumMismatch);
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    // The signature packet carries the previous image's product.
    EXPECT_EQ(Text(rig.port.writes().at(0).bytes).substr(0, 10), "ZEPRAPLAIN");
}

TEST(StartTest, SendsTheTestCodeAtS115OAndCloses) {
    EngineRig rig(PlainImage());
    ASSERT_TRUE(rig.StartTest().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    const auto writes = rig.port.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Text(writes[0].bytes), "ZEPRA COMM TEST ");
    EXPECT_EQ(writes[0].setting, S115O);
    EXPECT_EQ(rig.port.openSettings(), std::vector<LineSetting>{S115O});
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.window.status(), "Send Test Code !");
    EXPECT_EQ(rig.window.log(), (std::vector<std::string>{"status Send Test Code !", "end complete"}));
}

TEST(StartTest, AFailedWriteIsReported) {
    EngineRig rig(PlainImage());
    // The port still opens, so the start is accepted and the failure can only show in the worker's
    // outcome, not in a refusal.
    rig.port.failWrite(1);
    ASSERT_TRUE(rig.StartTest().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::WriteFailed);
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"Write CommPort Fail"});
    EXPECT_FALSE(rig.port.isOpen());
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A front end turns idle when told, not by polling: the end report comes once
// per worker, after the engine has stopped counting itself busy.
TEST(EndReport, ComesOnceEachTimeAWorkerEndsAndNotBusyByThen) {
    EngineRig rig(PlainImage());
    std::mutex mutex;
    std::vector<bool> busyWhenCalled;
    rig.window.onOperation([&](const std::string& entry) {
        if (entry.rfind("end ", 0) != 0) return;
        // The end report can come from the worker's thread while the vector belongs to the test's,
        // hence the lock on both sides.
        std::lock_guard lock(mutex);
        busyWhenCalled.push_back(rig.engine.IsBusy());
    });
    ASSERT_TRUE(rig.StartTest().started);
    // Needed between the two runs: a start made while the first worker is alive would be refused.
    rig.engine.WaitUntilIdle();
    ASSERT_TRUE(rig.Start().started);  // runs through in virtual time
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);

    std::lock_guard lock(mutex);
    EXPECT_EQ(busyWhenCalled, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace tavrin::testing
