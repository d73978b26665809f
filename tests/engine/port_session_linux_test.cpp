// SPDX-License-Identifier: MIT
// Port sessions: the receive watcher and its gate, closing while the watcher
// waits, and sessions that leave nothing behind. On the fake port and on a
// real pseudo-terminal.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/download_engine.h"
#include "serial/system_serial_port.h"
#include "support/fake_serial_port.h"
#include "support/recording_window.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

bool WaitForNotifications(const RecordingWindow& window, int count, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (window.notifications() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::size_t ThreadsOfThisProcess() {
    return std::size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                     std::filesystem::directory_iterator()));
}

struct SessionRig {
    VirtualClock time;
    FakeSerialPort port{&time};
    RecordingWindow window;
    DownloadEngine engine{window, port, time};

    SessionRig() { engine.Initialise(); }
    void Open() {
        ASSERT_TRUE(engine.OpenPort("COM1", Parity::Odd, 115200));
    }
};

// Nobody reads the answer: the first arrival posts while the gate is open, the
// close posts once more and leaves it shut, so the next session's arrival
// posts only at its close. A session without arrivals leaves the gate open.
TEST(RxWatcher, TheGateLetsOneNotificationThroughPerOpening) {
    SessionRig rig;
    rig.Open();
    rig.port.injectInput(3);
    ASSERT_TRUE(WaitForNotifications(rig.window, 1));
    rig.engine.ClosePortSession();
    EXPECT_EQ(rig.window.notifications(), 2);
    EXPECT_FALSE(rig.engine.record().m_rxGate.isSet());

    rig.Open();
    ASSERT_TRUE(rig.port.awaitInputWaiter(5s));
    rig.port.injectInput(1);
    std::this_thread::sleep_for(30ms);  // time the watcher would need to post
    EXPECT_EQ(rig.window.notifications(), 2);
    rig.engine.ClosePortSession();
    EXPECT_EQ(rig.window.notifications(), 3);

    rig.Open();
    ASSERT_TRUE(rig.port.awaitInputWaiter(5s));
    rig.engine.ClosePortSession();
    EXPECT_EQ(rig.window.notifications(), 3);
    EXPECT_TRUE(rig.engine.record().m_rxGate.isSet());
    EXPECT_FALSE(rig.port.isOpen());
}

TEST(RxWatcher, AFailedWaitEndsOnlyTheWatcher) {
    SessionRig rig;
    rig.port.failInputWait();
    rig.Open();
    std::this_thread::sleep_for(10ms);
    const std::uint8_t byte = 0x55;
    EXPECT_EQ(rig.engine.WritePort(&byte, 1), 1u);
    rig.engine.ClosePortSession();
    EXPECT_FALSE(rig.port.isOpen());
}

TEST(PortSession, ClosingWhenNothingIsOpenIsHarmless) {
    SessionRig rig;
    rig.engine.ClosePortSession();
    rig.Open();
    rig.engine.ClosePortSession();
    rig.engine.ClosePortSession();
    EXPECT_EQ(rig.port.closes(), 1);
    EXPECT_FALSE(rig.engine.record().m_bRunning);
}

TEST(PortSession, AFailedOpenKeepsTheReasonAndStartsNoWatcher) {
    SessionRig rig;
    rig.port.failOpen(1);
    EXPECT_FALSE(rig.engine.OpenPort("COM9", Parity::Even, 100000));
    EXPECT_EQ(rig.engine.LastPortError(), "COM9: No such file or directory");
    EXPECT_FALSE(rig.engine.record().m_watcher.joinable());
}

TEST(PortSession, AThousandSessionsLeaveNoThreadBehind) {
    SessionRig rig;
    rig.Open();  // a first session, so that threads a runtime starts once are counted
    rig.engine.ClosePortSession();
    const std::size_t threads = ThreadsOfThisProcess();
    for (int i = 0; i < 1000; ++i) {
        rig.Open();
        if (i % 2) rig.port.injectInput(1);  // half of them with a watcher on the gate
        rig.engine.ClosePortSession();
    }
    EXPECT_EQ(ThreadsOfThisProcess(), threads);
    EXPECT_EQ(rig.port.closes(), 1001);
}

// The same on a real pseudo-terminal with the system's port backend.
class PtySession : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slaveName_ = name;
        engine_.Initialise();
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

TEST_F(PtySession, TheDeviceAnswersAndTheSessionStillClosesPromptly) {
    ASSERT_TRUE(engine_.OpenPort(slaveName_, Parity::Odd, 115200)) << engine_.LastPortError();
    const std::uint8_t answer[] = {'O', 'K', '\r', '\n'};
    ASSERT_EQ(::write(master_, answer, sizeof answer), ssize_t(sizeof answer));
    ASSERT_TRUE(WaitForNotifications(window_, 1));
    EXPECT_EQ(port_->bytesWaiting(), sizeof answer);  // never read

    const auto before = std::chrono::steady_clock::now();
    engine_.ClosePortSession();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_EQ(window_.notifications(), 2);
    EXPECT_FALSE(port_->isOpen());
}

TEST_F(PtySession, CyclesLeaveNoThreadBehind) {
    std::size_t threads = 0;
    for (int i = 0; i < 200; ++i) {
        if (i == 1) threads = ThreadsOfThisProcess();
            ASSERT_TRUE(engine_.OpenPort(slaveName_, Parity::Even, 100000)) << engine_.LastPortError();
        engine_.ClosePortSession();
    }
    EXPECT_EQ(ThreadsOfThisProcess(), threads);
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
