#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "device/virtual_device.h"
#include "engine/line_settings.h"
#include "engine/packets.h"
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

}  // namespace
}  // namespace tavrin::device
