// SPDX-License-Identifier: MIT
// Port sessions as runs open and close them: the receive watcher, answers
// nobody reads, failed opens and waits, and sessions that leave nothing
// behind. On the fake port and on a real pseudo-terminal.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/download_engine.h"
#include "serial/system_serial_port.h"
#include "support/fake_serial_port.h"
#include "support/recording_window.h"
#include "support/test_image.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

std::size_t ThreadsOfThisProcess() {
    return std::size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                     std::filesystem::directory_iterator()));
}

// A run's worker reports its end just before it returns: its thread may be
// on its way out for a moment after WaitUntilIdle.
bool ThreadsComeDownTo(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (ThreadsOfThisProcess() > count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The threads of the process at rest, counted after a first session: a
// sanitizer's runtime starts a thread of its own with the first thread the
// program starts and keeps it, and the first session's worker may still be
// on its way out.
std::size_t ThreadsAtRest() {
    std::size_t fewest = ThreadsOfThisProcess();
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(1ms);
        fewest = std::min(fewest, ThreadsOfThisProcess());
    }
    return fewest;
}

// A test run is one session: open, the test code, close.
struct SessionRig {
    VirtualClock time;
    FakeSerialPort port{&time};
    RecordingWindow window;
    DownloadEngine engine{window, port, time};

    Outcome TestRun() {
        if (!engine.StartTest("COM1").started) return Outcome::None;
        return engine.WaitUntilIdle().outcome;
    }
};

TEST(RxWatcher, AFailedWaitEndsOnlyTheWatcher) {
    SessionRig rig;
    rig.port.failInputWait();
    EXPECT_EQ(rig.TestRun(), Outcome::Complete);
    EXPECT_EQ(rig.port.writes().size(), 1u);
    EXPECT_FALSE(rig.port.isOpen());
}

TEST(PortSession, AFailedOpenKeepsTheReasonAndStartsNoWatcher) {
    SessionRig rig;
    const std::size_t threads = ThreadsOfThisProcess();
    rig.port.failOpen(1);
    const StartResult start = rig.engine.StartTest("COM9");
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.refusal.outcome, Outcome::OpenFailed);
    EXPECT_EQ(rig.engine.LastPortError(), "COM9: No such file or directory");
    EXPECT_EQ(ThreadsOfThisProcess(), threads);
    EXPECT_FALSE(rig.port.claimed());
}

// Half of the sessions get an answer as they open: their watcher stops
// waiting on the line and looks for a hang-up instead, and the close still
// ends it.
TEST(PortSession, AThousandSessionsLeaveNoThreadBehind) {
    SessionRig rig;
    rig.port.onOpen([&rig](int openNumber) {
        if (openNumber % 2) rig.port.injectInput(1);
    });
    ASSERT_EQ(rig.TestRun(), Outcome::Complete);
    const std::size_t threads = ThreadsAtRest();
    for (int i = 1; i < 1000; ++i) ASSERT_EQ(rig.TestRun(), Outcome::Complete) << "run " << i;
    EXPECT_TRUE(ThreadsComeDownTo(threads)) << ThreadsOfThisProcess() << " threads, " << threads << " before";
    EXPECT_EQ(rig.port.opens(), 1000);
    EXPECT_EQ(rig.port.closes(), 1000);
}

// The same on a real pseudo-terminal with the system's port backend.
class PtySession : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slaveName_ = name;
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    int master_ = -1, slave_ = -1;
    std::string slaveName_;
    std::unique_ptr<SerialPort> port_ = CreateSystemSerialPort();
    RecordingWindow window_;
    SteadyClock clock_;
    DownloadEngine engine_{window_, *port_, clock_};
};

// The plain path's first packet goes out after 100 ms at S115O (a reopen,
// which purges the input); the next step waits 10 s. An answer then stays
// unread, and a Cancel still closes at once.
TEST_F(PtySession, TheDeviceAnswersAndACancelStillClosesPromptly) {
    TempImageFile image(BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(700)}}}));
    ASSERT_EQ(engine_.LoadImageFile(image.path()).status, LoadStatus::Loaded);
    ASSERT_TRUE(engine_.StartDownload(slaveName_).started) << engine_.LastPortError();
    std::this_thread::sleep_for(300ms);
    const std::uint8_t answer[] = {'O', 'K', '\r', '\n'};
    ASSERT_EQ(::write(master_, answer, sizeof answer), ssize_t(sizeof answer));
    std::this_thread::sleep_for(300ms);  // the watcher takes the answer and looks for a hang-up
    EXPECT_EQ(port_->bytesWaiting(), sizeof answer);  // never read

    const auto before = std::chrono::steady_clock::now();
    engine_.Cancel();
    EXPECT_EQ(engine_.WaitUntilIdle().outcome, Outcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_FALSE(port_->isOpen());
}

TEST_F(PtySession, CyclesLeaveNoThreadBehind) {
    std::size_t threads = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(engine_.StartTest(slaveName_).started) << engine_.LastPortError();
        ASSERT_EQ(engine_.WaitUntilIdle().outcome, Outcome::Complete);
        if (i == 0) threads = ThreadsAtRest();
    }
    EXPECT_TRUE(ThreadsComeDownTo(threads)) << ThreadsOfThisProcess() << " threads, " << threads << " before";
}

TEST_F(PtySession, TheTestCodeGoesOutWhole) {
    window_.selectPort(slaveName_);
    ASSERT_TRUE(engine_.StartTest(window_.selectedPort()).started);
    EXPECT_EQ(engine_.WaitUntilIdle().outcome, Outcome::Complete);
    char received[64] = {};
    const ssize_t n = ::read(master_, received, sizeof received);
    EXPECT_EQ(std::string(received, n > 0 ? std::size_t(n) : 0), "ZEPRA COMM TEST ");
    EXPECT_FALSE(port_->isOpen());
}

}  // namespace
}  // namespace tavrin::testing
