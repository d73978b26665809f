// SPDX-License-Identifier: MIT
// The engine in real time on a pseudo-terminal with the system's port: the
// entry path's first packets, each under its setting as the far end sees it,
// with the protocol's gaps, then a Cancel during the 10-second wait.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/download_engine.h"
#include "protocol/protocol_settings.h"
#include "serial/system_serial_port.h"
#include "serial/tty_modes.h"
#include "support/recording_window.h"
#include "support/test_image.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

struct Arrival {
    Steady::time_point time;
    std::optional<LineSetting> setting;
    Bytes bytes;
};

// Plays the far end: reads everything that arrives, with the time and the
// setting the port had when it came.
class FarEnd {
public:
    explicit FarEnd(int master) : master_(master), thread_([this] { Run(); }) {}
    ~FarEnd() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Arrival> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    std::size_t bytes() {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& a : arrivals_) n += a.bytes.size();
        return n;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            Arrival a{Steady::now(), ReadTtyLineSetting(master_), Bytes(4096)};
            const ssize_t n = ::read(master_, a.bytes.data(), a.bytes.size());
            if (n <= 0) continue;
            a.bytes.resize(std::size_t(n));
            std::lock_guard lock(mutex_);
            arrivals_.push_back(std::move(a));
        }
    }

    int master_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Consecutive arrivals under one setting make one packet.
std::vector<Arrival> Packets(const std::vector<Arrival>& arrivals) {
    std::vector<Arrival> packets;
    for (const auto& a : arrivals) {
        if (!packets.empty() && packets.back().setting == a.setting)
            packets.back().bytes.insert(packets.back().bytes.end(), a.bytes.begin(), a.bytes.end());
        else
            packets.push_back(a);
    }
    return packets;
}

TEST(RealTimePty, EntryPathPacketsComeUnderTheirSettingsAfterTheirDelays) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    TempImageFile image(BuildTestImage({"VORTA M1", std::nullopt, {{0x08010000, Pattern(100)}}}));
    auto port = CreateSystemSerialPort();
    RecordingWindow window;
    SteadyClock clock;
    {
        DownloadEngine engine(window, *port, clock);
        ASSERT_EQ(engine.LoadImageFile(image.path()).status, LoadStatus::Loaded);
        window.selectPort(std::string(name));
        FarEnd device(master);

        const auto start = Steady::now();
        ASSERT_TRUE(engine.StartDownload(window.selectedPort()).started) << engine.LastPortError();
        const std::size_t expectedBytes = 1 + 513 + 21;
        while (device.bytes() < expectedBytes && Steady::now() - start < 5s) std::this_thread::sleep_for(2ms);
        ASSERT_EQ(device.bytes(), expectedBytes);
        engine.Cancel();  // during the 10 s before the signature block
        EXPECT_EQ(engine.WaitUntilIdle().outcome, Outcome::Cancelled);
        std::this_thread::sleep_for(20ms);

        const auto packets = Packets(device.arrivals());
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[0].setting, S100E);
        EXPECT_EQ(packets[0].bytes, Bytes{0x00});
        EXPECT_EQ(packets[1].setting, S250N);
        EXPECT_EQ(packets[1].bytes, Bytes(513, 0xFB));
        EXPECT_EQ(packets[2].setting, S115O);
        EXPECT_EQ(Text(packets[2].bytes).substr(0, 13), "ZEPRAVORTA M1");

        // Each gap is the packet's time on the wire plus the delay, never less
        // (a few ms of slack for when this reader woke up). A packet this
        // reader saw late makes the gap after it look short by as much as the
        // gap before it looked long, so that excess counts too; the break
        // waits 0 ms, so all the time before it is excess.
        using Ms = std::chrono::duration<double, std::milli>;
        const double startToBreak = Ms(packets[0].time - start).count();
        const double breakToFrame = Ms(packets[1].time - packets[0].time).count();
        const double frameToSignature = Ms(packets[2].time - packets[1].time).count();
        const double breakToFrameLeast = 20 + 0.11;
        EXPECT_LT(startToBreak, 100.0);  // 50000 waits 0 ms
        EXPECT_GE(breakToFrame + startToBreak, breakToFrameLeast - 3);
        EXPECT_LT(breakToFrame, breakToFrameLeast + 100);
        EXPECT_GE(frameToSignature + std::max(0.0, breakToFrame - breakToFrameLeast), 100 + 22.57 - 3);
        EXPECT_LT(frameToSignature, 100 + 22.57 + 100);
    }
    ::close(master);
    ::close(slave);
}



}  // namespace
}  // namespace tavrin::testing
