// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "device/virtual_device.h"
#include "protocol/protocol_settings.h"
#include "serial/system_serial_port.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using testcli::RunCli;

TEST(TestCommand, SendsExactlyTheSixteenByteTestCodeUnderS115OAndReleasesThePort) {
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    ASSERT_TRUE(device) << error;

    for (int run = 1; run <= 2; ++run) {  // the second run finds the port free again
        SCOPED_TRACE(run);
        const auto result = RunCli({"test", "--port", device->portPath()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("Send Test Code !"), std::string::npos) << result.out;
        ASSERT_TRUE(device->waitForPackets(std::size_t(run), milliseconds(2000)));
    }
    device->waitForPackets(3, milliseconds(200));  // anything more would arrive now
    device->stop();

    EXPECT_EQ(device->bytesReceived(), 32u);
    const auto records = device->records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.kind, device::PacketKind::TestCode);
        EXPECT_EQ(r.length, 16u);
        EXPECT_EQ(r.setting, S115O);
        EXPECT_TRUE(r.accepted()) << r.rejection;
    }
}

TEST(TestCommand, PortThatCannotBeOpenedGivesOpenCommPortFailWithTheReason) {
    const std::string regularFile = "/tmp/tavrin_test_command_not_a_port";
    std::ofstream(regularFile) << "x";
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    ASSERT_TRUE(device) << error;
    auto holder = CreateSystemSerialPort();  // another program has the port
    ASSERT_TRUE(holder->open(device->portPath(), S115O).ok());

    struct Case {
        std::string port;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/tavrin-no-such-port", "/dev/tavrin-no-such-port: no such port"},
        {regularFile, "not a serial port"},
        {device->portPath(), "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const auto result = RunCli({"test", "--port", c.port});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_NE(result.err.find("Open CommPort Fail"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Send Test Code !"), std::string::npos);
    }
    holder->close();
    std::remove(regularFile.c_str());
    EXPECT_EQ(device->bytesReceived(), 0u);
}

}  // namespace
}  // namespace tavrin
