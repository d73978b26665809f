// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "device/download_capacity.h"
#include "device/virtual_device.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "serial/system_serial_port.h"

namespace tavrin::device {
namespace {

using std::chrono::milliseconds;

// The program closes and reopens the port at each change of setting. The
// device must see every packet under the setting it went out with, keep
// hearing across the reopens, and never stand in the way of the exclusive open.
TEST(VirtualDevice, SeesEachPacketUnderItsSettingAcrossReopens) {
    std::string error;
    auto dev = VirtualDevice::Open(error);
    ASSERT_TRUE(dev) << error;
    const Byte product[16] = {'K', '2', '-', '9'};
    struct Step {
        LineSetting setting;
        std::vector<Byte> bytes;
        milliseconds pauseAfter;  // longer than the protocol's delay before the next packet
        PacketKind kind;
    };
    std::vector<Byte> signature(kPacketBufferSize);
    signature.resize(BuildSignatureAndProduct(signature.data(), product));
    const std::vector<Step> steps = {
        {S100E, {kBreakByte}, milliseconds(30), PacketKind::Break},
        {S250N, std::vector<Byte>(kFrameSize, kEntryFrameByte), milliseconds(130), PacketKind::EntryFrame},
        {S115O, signature, milliseconds(0), PacketKind::SignatureAndProduct},
    };

    auto port = CreateSystemSerialPort();
    for (const Step& step : steps) {
        const auto opened = port->open(dev->portPath(), step.setting);
        ASSERT_TRUE(opened.ok()) << opened.reason;
        ASSERT_EQ(port->write(step.bytes.data(), step.bytes.size()), step.bytes.size());
        std::this_thread::sleep_for(step.pauseAfter);
        port->close();
    }
    ASSERT_TRUE(dev->waitForPackets(steps.size(), milliseconds(2000)));
    dev->stop();

    const auto records = dev->records();
    ASSERT_EQ(records.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].kind, steps[i].kind);
        EXPECT_EQ(records[i].setting, steps[i].setting);
        EXPECT_EQ(records[i].length, steps[i].bytes.size());
        EXPECT_TRUE(records[i].accepted()) << records[i].rejection;
    }
    EXPECT_EQ(dev->verdict().path, DevicePath::Entry);
}

// simulate writes each record to its transcript as the observer sees it; the
// device itself keeps only what its options and the verdict allow.
TEST(VirtualDevice, ObserverSeesEveryPacketOfAFloodWhileRecordsAndRejectionsStayBounded) {
    constexpr std::size_t kBreaks = 256 * 1024;  // 0x00 under S115O: a break each, all rejected
    std::mutex mutex;
    std::size_t observed = 0;
    std::size_t observedRejected = 0;
    std::size_t lastIndex = 0;
    VirtualDevice::Options options;
    options.keptRecords = 100;
    std::string error;
    auto dev = VirtualDevice::Open(
        error,
        [&](const PacketRecord& r) {
            std::lock_guard lock(mutex);
            lastIndex = r.index;
            ++observed;
            observedRejected += r.accepted() ? 0 : 1;
        },
        options);
    ASSERT_TRUE(dev) << error;

    // Straight to the terminal, as fast as it takes them: the program's own
    // port would pace the bytes at the line's speed.
    const int fd = ::open(dev->portPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    const std::vector<Byte> zeros(kBreaks, 0);
    for (std::size_t done = 0; done < zeros.size();) {
        const ssize_t n = ::write(fd, zeros.data() + done, zeros.size() - done);
        ASSERT_GT(n, 0);
        done += std::size_t(n);
    }
    EXPECT_TRUE(dev->waitForPackets(kBreaks, milliseconds(20000)));
    ::close(fd);
    dev->stop();

    std::lock_guard lock(mutex);
    EXPECT_EQ(observed, kBreaks);
    EXPECT_EQ(observedRejected, kBreaks);
    EXPECT_EQ(lastIndex, kBreaks - 1);
    EXPECT_EQ(dev->records().size(), options.keptRecords);
    const DeviceVerdict v = dev->verdict();
    EXPECT_EQ(v.packets, kBreaks);
    EXPECT_EQ(v.rejectedCount, kBreaks);
    EXPECT_EQ(v.rejected.size(), kListedRejections);
}

}  // namespace
}  // namespace tavrin::device
