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
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(100)}}}; }

TEST(StartDownload, OpensTheSelectedPortAtS100EAndTurnsTheWindowBusy) {
    EngineRig rig(PlainImage());
    rig.window.selectPort("/dev/ttyUSB7");
    rig.clock.hold(true);
    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    EXPECT_EQ(rig.port.lastPortName(), "/dev/ttyUSB7");
    EXPECT_EQ(rig.port.openSettings(), std::vector<LineSetting>{S100E});
    EXPECT_TRUE(rig.window.busy());
    EXPECT_TRUE(rig.engine.IsBusy());
    rig.engine.Cancel();
    rig.engine.WaitUntilIdle();
}

struct RefusedStart {
    const char* name;
    bool selectPort;
    bool portOpens;
    StartResult result;
    std::vector<std::string> messages;
};

class StartRefused : public ::testing::TestWithParam<RefusedStart> {};
void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

TEST_P(StartRefused, LeavesTheWindowIdleAndStartsNothing) {
    const RefusedStart c = GetParam();
    for (bool test : {false, true}) {
        SCOPED_TRACE(test ? "test" : "download");
        EngineRig rig(PlainImage());
        if (!c.selectPort) rig.window.selectPort(std::nullopt);
        if (!c.portOpens) rig.port.failOpen(1);
        EXPECT_EQ(test ? rig.engine.StartTest() : rig.engine.StartDownload(), c.result);
        EXPECT_EQ(rig.window.messages(), c.messages);
        EXPECT_FALSE(rig.engine.IsBusy());
        EXPECT_TRUE(rig.window.idle());
        EXPECT_EQ(rig.engine.record().m_bRunning, 0);
        EXPECT_TRUE(rig.port.writes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StartRefused,
    ::testing::Values(RefusedStart{"NoPortSelected", false, true, StartResult::NoPort, {"Open CommPort Fail"}},
                      RefusedStart{"PortDoesNotOpen", true, false, StartResult::OpenFailed, {"Open CommPort Fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartDownload, NeedsAnImage) {
    VirtualClock time;
    FakeSerialPort port(&time);
    RecordingWindow window;
    DownloadEngine engine(window, port, time);
    engine.Initialise();
    EXPECT_EQ(engine.StartDownload(), StartResult::NoImage);
    EXPECT_EQ(port.opens(), 0);
}

// One worker at a time: the port flag drops during every reopen, but the busy
// state is the worker's own.
TEST(StartDownload, WhileAWorkerIsAliveEverythingIsRefused) {
    EngineRig rig(PlainImage());
    rig.port.onOpen([&](int number) {
        if (number != 2) return;  // the reopen at state 0, with the port flag down
        EXPECT_EQ(rig.engine.StartDownload(), StartResult::Busy);
        EXPECT_EQ(rig.engine.StartTest(), StartResult::Busy);
        EXPECT_EQ(rig.engine.LoadImageFile(rig.image->path()).status, LoadStatus::CannotOpen);
    });
    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);
    EXPECT_EQ(rig.port.opens(), 2);
    EXPECT_TRUE(rig.window.messages().empty());

    // Once the worker has ended the next start runs (and joins the old thread).
    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);
}

TEST(LoadImageFile, AFailedLoadKeepsThePreviousImage) {
    EngineRig rig(PlainImage());
    Bytes bad = BuildTestImage({"OTHER", std::nullopt, {{0x1000, Pattern(10)}}});
    bad[40] ^= 1;
    TempImageFile other(bad);
    EXPECT_EQ(rig.engine.LoadImageFile(other.path()).status, LoadStatus::ChecksumMismatch);
    EXPECT_EQ(rig.engine.record().m_strImagePath, rig.image->path());
    EXPECT_EQ(rig.engine.record().m_strProduct, "PLAIN");
    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);
}

TEST(StartTest, SendsTheTestCodeAtS115OAndCloses) {
    EngineRig rig(PlainImage());
    ASSERT_EQ(rig.engine.StartTest(), StartResult::Started);
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);
    const auto writes = rig.port.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Text(writes[0].bytes), "ZEPRA COMM TEST ");
    EXPECT_EQ(writes[0].setting, S115O);
    EXPECT_EQ(rig.port.openSettings(), std::vector<LineSetting>{S115O});
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.window.status(), "Send Test Code !");
    // The test touches no button but the port list.
    EXPECT_EQ(rig.window.log(), (std::vector<std::string>{"download on", "status Send Test Code !", "ports on"}));
}

TEST(StartTest, AFailedWriteIsReported) {
    EngineRig rig(PlainImage());
    rig.port.failWrite(1);
    ASSERT_EQ(rig.engine.StartTest(), StartResult::Started);
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::WriteFailed);
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"Write CommPort Fail"});
    EXPECT_FALSE(rig.port.isOpen());
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A window turns idle when told, not by polling: the listener runs once per
// worker, after the engine has stopped counting itself busy.
TEST(IdleListener, CalledOnceEachTimeAWorkerEndsAndNotBusyByThen) {
    EngineRig rig(PlainImage());
    std::mutex mutex;
    std::condition_variable called;
    std::vector<bool> busyWhenCalled;
    rig.engine.SetIdleListener([&] {
        std::lock_guard lock(mutex);
        busyWhenCalled.push_back(rig.engine.IsBusy());
        called.notify_all();
    });
    auto awaitCalls = [&](std::size_t n) {
        std::unique_lock lock(mutex);
        return called.wait_for(lock, std::chrono::seconds(5), [&] { return busyWhenCalled.size() >= n; });
    };

    ASSERT_EQ(rig.engine.StartTest(), StartResult::Started);
    ASSERT_TRUE(awaitCalls(1));
    ASSERT_EQ(rig.engine.StartDownload(), StartResult::Started);  // runs through in virtual time
    ASSERT_TRUE(awaitCalls(2));
    EXPECT_EQ(rig.engine.WaitUntilIdle(), DownloadOutcome::Complete);

    std::lock_guard lock(mutex);
    EXPECT_EQ(busyWhenCalled, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace tavrin::testing
