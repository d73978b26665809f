// SPDX-License-Identifier: MIT
// The Linux port on real pseudo-terminals: the test plays the device on the
// master side and reads back what the port did to the slave.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <atomic>
#include <algorithm>
#include <thread>

#include "protocol/protocol_settings.h"
#include "serial/linux_serial_port.h"
#include "serial/system_serial_port.h"
#include "serial/tty_modes.h"
#include "support/line_lock.h"
#include "support/pty_pair.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;

std::vector<std::uint8_t> Sequence(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

class PortOnPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    PortResult open(const LineSetting& setting) { return port.open(pty.slaveName(), setting); }

    PtyPair pty;
    LinuxSerialPort port;
};

TEST_F(PortOnPty, EachProtocolSettingReachesTheDevice) {
    for (const LineSetting& setting : {S100E, S115O, S20O, S250O, S250N}) {
        SCOPED_TRACE(setting.baud);
        SCOPED_TRACE(parityName(setting.parity));
        ASSERT_TRUE(open(setting).ok());

        TtyModes slave;
        ASSERT_TRUE(ReadTtyModes(pty.master(), slave));
        EXPECT_EQ(slave.outputSpeed, setting.baud);
        EXPECT_EQ((slave.controlFlags & PARODD) != 0, setting.parity == Parity::Odd);
        EXPECT_EQ((slave.controlFlags & CSTOPB) != 0, setting.stopBits() == 2);
        EXPECT_EQ(slave.controlFlags & CSIZE, static_cast<std::uint32_t>(CS8));
        EXPECT_EQ(slave.outputFlags & OPOST, 0u);
        EXPECT_EQ(slave.localFlags & (ICANON | ECHO | ISIG), 0u);
        // The virtual device tells each packet's setting this way.
        EXPECT_EQ(ReadTtyLineSetting(pty.master()), setting);
        port.close();
    }
}

// A line that keeps some of its bits whatever is asked, as a USB adapter
// without odd parity does: the open fails and says what the line did not
// take, so no packet goes out under the wrong setting.
TEST_F(PortOnPty, ALineThatDoesNotTakeTheSettingIsRefused) {
    struct Case {
        const char* what;
        test::LockedBits locked;
        LineSetting setting;
        const char* reason;
    };
    const Case cases[] = {
        {"parity bits locked at even", {0, 0, PARENB | PARODD}, S115O, "the port did not take odd parity"},
        {"stop bits locked at one", {0, 0, CSTOPB}, S250N, "the port did not take 2 stop bits"},
        {"XON/XOFF locked on", {IXON | IXOFF, 0, 0}, S100E, "the port kept XON/XOFF flow control"},
        {"output processing locked on", {0, OPOST, 0}, S100E, "the port kept output processing (OPOST)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line before: even parity, one stop bit, flow control and
        // output processing on, as a terminal left it.
        TtyModes before;
        ASSERT_TRUE(ReadTtyModes(pty.master(), before));
        before = ModesForLineSetting(before, S100E);
        before.inputFlags |= IXON | IXOFF;
        before.outputFlags |= OPOST;
        ASSERT_TRUE(WriteTtyModes(pty.master(), before));
        if (const std::string why = test::LockLine(pty.slaveName(), c.locked); !why.empty()) GTEST_SKIP() << why;

        const PortResult refused = open(c.setting);
        EXPECT_EQ(refused.cause, PortCause::SettingRefused);
        EXPECT_EQ(refused.reason, pty.slaveName() + ": " + c.reason);
        EXPECT_FALSE(port.isOpen());
        const std::uint8_t byte = 0x55;
        EXPECT_EQ(port.write(&byte, 1), 0u);

        test::UnlockLine(pty.slaveName());
        EXPECT_TRUE(open(c.setting).ok()) << "the same setting once the line takes it";
        port.close();
    }
    EXPECT_TRUE(pty.drain().empty());
}

TEST_F(PortOnPty, BytesLeaveUnaltered) {
    ASSERT_TRUE(open(S115O).ok());
    std::vector<std::uint8_t> everyValue(256);
    std::iota(everyValue.begin(), everyValue.end(), 0);
    const std::vector<std::uint8_t> fullBlock = Sequence(1033);

    for (const auto& bytes : {everyValue, fullBlock}) {
        EXPECT_EQ(port.write(bytes.data(), bytes.size()), bytes.size());
        EXPECT_EQ(pty.readFromPort(bytes.size() + 1, 100ms), bytes);
    }
}

TEST_F(PortOnPty, WriteReturnsNoSoonerThanTheTransmitTime) {
    // 1033 characters of 11 bits at 115200 baud: 98.64 ms on the wire, though
    // a pseudo-terminal takes them at once.
    ASSERT_TRUE(open(S115O).ok());
    const std::vector<std::uint8_t> block = Sequence(1033);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.write(block.data(), block.size()), block.size());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::microseconds(98638));
    EXPECT_EQ(pty.readFromPort(block.size()).size(), block.size());
}

TEST_F(PortOnPty, SecondOpenerIsRefusedUntilTheFirstCloses) {
    ASSERT_TRUE(open(S115O).ok());
    LinuxSerialPort second;
    const PortResult refused = second.open(pty.slaveName(), S115O);
    EXPECT_EQ(refused.cause, PortCause::Busy);
    EXPECT_EQ(refused.reason.rfind(pty.slaveName() + ": Device or resource busy: in use by process " +
                                       std::to_string(::getpid()) + " (",
                                   0),
              0u)
        << refused.reason;
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(port.isOpen());

    port.close();
    EXPECT_TRUE(second.open(pty.slaveName(), S115O).ok());
}

TEST_F(PortOnPty, WakeEndsAPendingWait) {
    ASSERT_TRUE(open(S115O).ok());
    auto waiting = std::async(std::launch::async, [&] { return port.waitForInput(); });
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    port.wake();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), InputWait::Woken);

    // A wake-up with nobody waiting ends the next wait instead.
    port.wake();
    EXPECT_EQ(port.waitForInput(), InputWait::Woken);
}

TEST_F(PortOnPty, WakeOfAnEarlierSessionDoesNotEndTheNext) {
    ASSERT_TRUE(open(S115O).ok());
    port.wake();
    port.close();
    ASSERT_TRUE(open(S115O).ok());
    ASSERT_TRUE(pty.answer({0x06}));
    EXPECT_EQ(port.waitForInput(), InputWait::DataArrived);
}

TEST_F(PortOnPty, AnswerIsNoticedAndStaysUnread) {
    ASSERT_TRUE(open(S115O).ok());
    EXPECT_EQ(port.bytesWaiting(), 0u);
    ASSERT_TRUE(pty.answer({'O', 'K', '\n'}));
    EXPECT_EQ(port.waitForInput(), InputWait::DataArrived);
    EXPECT_GT(port.bytesWaiting(), 0u);
    // Nothing reads the answer, so every later wait finds it at once...
    EXPECT_EQ(port.waitForInput(), InputWait::DataArrived);
    // ...yet a wake-up still wins.
    port.wake();
    EXPECT_EQ(port.waitForInput(), InputWait::Woken);
}

TEST_F(PortOnPty, PurgesWhatArrivedBeforeTheOpen) {
    ASSERT_TRUE(pty.answer({1, 2, 3}));
    std::this_thread::sleep_for(20ms);  // the pty hands bytes over asynchronously
    ASSERT_TRUE(open(S115O).ok());
    EXPECT_EQ(port.bytesWaiting(), 0u);
}

TEST_F(PortOnPty, ClosedPortNeitherWritesNorWaits) {
    const std::uint8_t byte = 0;
    EXPECT_EQ(port.write(&byte, 1), 0u);
    EXPECT_EQ(port.waitForInput(), InputWait::Failed);
    EXPECT_EQ(port.bytesWaiting(), 0u);
    port.close();
    ASSERT_TRUE(open(S115O).ok());
    port.close();
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.write(&byte, 1), 0u);
}

TEST_F(PortOnPty, DeviceGoneFailsWritesAndWaits) {
    ASSERT_TRUE(open(S115O).ok());
    // An answer nobody reads keeps the input ready; a look still tells.
    ASSERT_TRUE(pty.answer({0x06}));
    EXPECT_FALSE(port.hungUp());
    pty.closeMaster();
    EXPECT_TRUE(port.hungUp());
    const std::vector<std::uint8_t> testCode(16, 'Z');
    EXPECT_EQ(port.write(testCode.data(), testCode.size()), 0u);
    const PortResult failure = port.writeFailure();
    EXPECT_EQ(failure.cause, PortCause::IoError);
    EXPECT_EQ(failure.systemCode, SystemCode::fromErrno(EIO));
    EXPECT_EQ(failure.reason, pty.slaveName() + ": Input/output error");
    // Not DataArrived: with nothing to read, the watcher would spin on it.
    EXPECT_EQ(port.waitForInput(), InputWait::HungUp);
    port.close();
}

// A write that has returned as done is never dropped by the close after it or
// by the next session's purge. On a pseudo-terminal the bytes are still on
// their way to the other end for a moment after the write returns; an output
// flush then throws them away, which showed as a test code that never arrived
// when the machine was busy. Busy threads here make that moment longer.
TEST_F(PortOnPty, CompletedWritesAreNeverDropped) {
    constexpr int kSessions = 1500;
    const std::vector<std::uint8_t> testCode = {'Z', 'E', 'P', 'R', 'A', ' ', 'C', 'O', 'M', 'M', ' ', 'T', 'E', 'S', 'T', ' '};
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
        busy.emplace_back([&] {
            while (!done) {
            }
        });
    }
    auto received = std::async(std::launch::async, [&] {
        return pty.readFromPort(testCode.size() * kSessions, std::chrono::seconds(60));
    });
    int written = 0;
    for (int i = 0; i < kSessions; ++i) {
        ASSERT_TRUE(open(i % 2 ? S115O : S250N).ok());
        if (port.write(testCode.data(), testCode.size()) == testCode.size()) ++written;
        port.close();
    }
    const std::vector<std::uint8_t> bytes = received.get();
    done = true;
    for (auto& t : busy) t.join();
    EXPECT_EQ(written, kSessions);
    EXPECT_EQ(bytes.size(), testCode.size() * kSessions);
}

TEST_F(PortOnPty, ManySessionsLeaveNoDescriptorBehind) {
    const std::vector<std::uint8_t> testCode(16, 'Z');
    auto systemPort = CreateSystemSerialPort();
    const int before = OpenDescriptorCount();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(systemPort->open(pty.slaveName(), i % 2 ? S115O : S250N).ok()) << "session " << i;
        ASSERT_EQ(systemPort->write(testCode.data(), testCode.size()), testCode.size());
        systemPort->close();
        pty.drain();
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// A cancel must not wait out a write: neither its time on the wire nor a
// port that stopped draining (here: a device that reads nothing, so the
// pty's buffer fills and the write blocks).
struct AbortCase {
    const char* name;
    LineSetting setting;
    std::size_t count;
};

class AbortedWrite : public ::testing::TestWithParam<AbortCase> {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    PtyPair pty;
    LinuxSerialPort port;
};
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

TEST_P(AbortedWrite, ReturnsZeroAndTheNextSessionWritesAgain) {
    const AbortCase& c = GetParam();
    ASSERT_TRUE(port.open(pty.slaveName(), c.setting).ok());
    const auto bytes = Sequence(c.count);
    auto writing = std::async(std::launch::async, [&] { return port.write(bytes.data(), bytes.size()); });
    EXPECT_EQ(writing.wait_for(100ms), std::future_status::timeout);
    port.abortWrite();
    ASSERT_EQ(writing.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(writing.get(), 0u);
    const std::string cancelled = pty.slaveName() + ": the write was cancelled";
    EXPECT_EQ(port.writeFailure().reason, cancelled);

    // Nothing more goes out in this session...
    const std::uint8_t one = 0x55;
    EXPECT_EQ(port.write(&one, 1), 0u);
    EXPECT_EQ(port.writeFailure().reason, cancelled);
    // ...and a new session is not affected.
    port.close();
    pty.drain();
    ASSERT_TRUE(port.open(pty.slaveName(), S115O).ok());
    EXPECT_EQ(port.write(&one, 1), 1u);
    EXPECT_TRUE(port.writeFailure().ok());
    EXPECT_EQ(pty.readFromPort(1), std::vector<std::uint8_t>{0x55});
}

INSTANTIATE_TEST_SUITE_P(
    Serial, AbortedWrite,
    ::testing::Values(AbortCase{"OnTheWire", S20O, 4096},            // 2.25 s of wire time
                      AbortCase{"DeviceStoppedReading", S115O, 1 << 20}),  // blocks once the pty is full
    [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin
