// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "device/expected_firmware.h"
#include "device/packet_framer.h"
#include "device/virtual_device.h"
#include "protocol/protocol_settings.h"
#include "serial/system_serial_port.h"
#include "support/cli_process.h"
#include "support/wire_script.h"

namespace tavrin::realtime {
namespace {

using testcli::CliProcess;
using testcli::ReadFile;
using testcli::TempDir;
using testcli::WriteFile;

using device::PacketKind;
using device::scripts::MakeImage;
using device::scripts::PatternBytes;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the command-line program as a separate process, in real time, and checks what a virtual
// device received from it. The device lives in the test process, in a second process running
// simulate, or inside the download process itself. The small image builders feed both the file
// given to the program and the scripted packet list that the result is held against. Completed
// downloads are judged by bytes, packet records and the device's verdict, or by the output and
// files the program leaves. The last tests interrupt a download and check that the line then stays
// quiet.
constexpr auto kDownloadLimit = seconds(150);

// The block-phase corners ride along: an empty first section, a section of
// exactly 1024 bytes, an empty section after a finished one, a 0x0A in the data.
std::vector<std::uint8_t> plainImage() {
    // The first two sections share an address, so only their index tells them apart. The last one
    // has 1100 bytes, one full block of 1024 and one of 76.
    return MakeImage("PLAIN-7", std::nullopt,
                     {{0x08010000, {}}, {0x08010000, PatternBytes(1024, 10)}, {0x08020000, {}}, {0x08030000, PatternBytes(1100, 0x0A)}});
}
// Like plainImage it has no boot section, but its download opens with a break and an entry frame.
// Its 1500 bytes split into blocks of 1024 and 476.
std::vector<std::uint8_t> entryImage() { return MakeImage("VORTA M2", std::nullopt, {{0x08010000, PatternBytes(1500, 20)}}); }
std::vector<std::uint8_t> bootImage() {
    return MakeImage("H8 BOOT", PatternBytes(1100, 30), {{0x08040000, PatternBytes(600, 40)}});
}

// Drops the packet borders, so the raw stream can be compared without depending on how the device
// framed it.
std::vector<std::uint8_t> concatenated(const std::vector<device::scripts::WirePacket>& packets) {
    std::vector<std::uint8_t> all;
    for (const auto& p : packets) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    return all;
}

std::string simulateTranscript(const std::string& path) {
    const auto bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

double millis(Clock::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Everything a download to a device should show: the whole byte stream as the
// protocol has it, each packet's kind and setting in order, no packet refused
// (the device refuses a gap shorter than the protocol's), and no gap far longer.
void expectWholeDownload(const device::VirtualDevice& dev, const std::vector<std::uint8_t>& image,
                         const std::string& imagePath) {
    const auto script = device::scripts::DownloadScript(image).packets;
    // Compared as a plain condition, so a mismatch prints this short message and not the contents
    // of two long vectors.
    EXPECT_TRUE(dev.receivedBytes() == concatenated(script)) << "the byte stream differs";

    const auto records = dev.records();
    // The loop indexes both lists with i, so their sizes must agree first. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ(records.size(), script.size());
    std::vector<double> lateness;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i) + " " + device::packetKindName(records[i].kind));
        const auto& want = script[i];
        // The expected kind comes from classifying the whole scripted packet under its own
        // setting, because 0x00 means different things at different settings.
        EXPECT_EQ(records[i].kind, device::FrameOf(want.bytes.data(), want.bytes.size(), want.setting).kind);
        EXPECT_EQ(records[i].setting, want.setting);
        EXPECT_TRUE(records[i].accepted()) << records[i].rejection;
        // Lateness is the measured gap minus the required one: 12 ms where 10 ms is required
        // counts as 2. Records without a measured gap are left out.
        if (records[i].gap) lateness.push_back(millis(*records[i].gap - *records[i].requiredGap));
    }
    ASSERT_FALSE(lateness.empty());
    // Sorting puts the median at size / 2 and the worst case at the back; with five gaps that is
    // index 2 and index 4. Both reads need the list to be non-empty.
    std::sort(lateness.begin(), lateness.end());
    // Loose bounds: a busy machine makes every wake-up a few ms late, while a
    // delay waited twice or a wire time counted twice adds 20 ms or more.
    EXPECT_LT(lateness[lateness.size() / 2], 15.0) << "gaps are typically late by this many ms";
    EXPECT_LT(lateness.back(), 200.0) << "some gap is far longer than the protocol's";

    // Reads the image file again, so the caller's temporary directory must still exist here. An
    // empty list of differences means a match.
    const auto expected = device::ReadExpectedFirmware(imagePath);
    ASSERT_TRUE(expected.ok) << expected.reason;
    EXPECT_EQ(device::CompareWithExpected(dev.verdict(), expected.firmware), std::vector<std::string>{});
}

std::unique_ptr<device::VirtualDevice> openDevice() {
    std::string error;
    device::VirtualDevice::Options options;
    // expectWholeDownload compares the raw stream through receivedBytes, so the device is asked to
    // keep its bytes.
    options.keepBytes = true;
    auto dev = device::VirtualDevice::Open(error, {}, options);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a null device can be
    // returned and each caller checks for it.
    EXPECT_TRUE(dev) << error;
    return dev;
}

TEST(RealTimeDownload, EntryPathReachesTheDeviceByteForByteWithItsSettingsAndGaps) {
    TempDir dir;
    const auto image = entryImage();
    WriteFile(dir.file("entry.zpr"), image);
    auto dev = openDevice();
    ASSERT_TRUE(dev);

    CliProcess download({"download", "--port", dev->portPath(), dir.file("entry.zpr")});
    const auto code = download.wait(kDownloadLimit);
    EXPECT_EQ(code, 0) << download.out() << download.err();
    EXPECT_NE(download.out().find("Download Complete!"), std::string::npos);
    EXPECT_EQ(download.out().find('\r'), std::string::npos) << "not a terminal: plain lines only";
    // The comparison waits until the download has exited and the device is stopped, so it looks at
    // a finished run.
    dev->stop();
    expectWholeDownload(*dev, image, dir.file("entry.zpr"));
}

TEST(RealTimeDownload, BootPathReachesTheDeviceByteForByteWithItsSettingsAndGaps) {
    TempDir dir;
    const auto image = bootImage();
    WriteFile(dir.file("boot.zpr"), image);
    auto dev = openDevice();
    ASSERT_TRUE(dev);

    CliProcess download({"download", "--port", dev->portPath(), dir.file("boot.zpr")});
    EXPECT_EQ(download.wait(kDownloadLimit), 0) << download.out() << download.err();
    dev->stop();
    expectWholeDownload(*dev, image, dir.file("boot.zpr"));
}

// The plain path between two processes: simulate plays the device, download
// writes to its pseudo-terminal; the outputs a user keeps are checked too.
TEST(RealTimeDownload, PlainPathIntoSimulateMatchesAndKeepsWhatArrived) {
    TempDir dir;
    const auto image = plainImage();
    WriteFile(dir.file("plain.zpr"), image);
    // Simulate has to start first: the first line it prints is the port that download is then
    // given.
    CliProcess simulate({"simulate", "--expect", dir.file("plain.zpr"), "--out", dir.file("got"), "--transcript",
                         dir.file("transcript.jsonl")});
    const auto port = simulate.firstLine(seconds(10));
    ASSERT_TRUE(port.has_value()) << simulate.err();

    CliProcess download({"download", "--port", *port, dir.file("plain.zpr")});
    EXPECT_EQ(download.wait(kDownloadLimit), 0) << download.out() << download.err();
    // Simulate is expected to end by itself once the download is over, so it gets only 10 s more.
    EXPECT_EQ(simulate.wait(seconds(10)), 0) << simulate.out() << simulate.err();
    EXPECT_NE(simulate.out().find("verdict: match"), std::string::npos) << simulate.out();

    // The index in the file name counts from 0 and includes empty sections, so this is the second
    // section, not the empty one at the same address.
    EXPECT_EQ(ReadFile(dir.file("got/section-1-0x08010000.bin")), PatternBytes(1024, 10));
    EXPECT_EQ(ReadFile(dir.file("got/section-2-0x08020000.bin")), std::vector<std::uint8_t>{});
    EXPECT_EQ(ReadFile(dir.file("got/section-3-0x08030000.bin")), PatternBytes(1100, 0x0A));

    const auto script = device::scripts::DownloadScript(image).packets;
    std::istringstream transcript(simulateTranscript(dir.file("transcript.jsonl")));
    std::size_t index = 0;
    for (std::string line; std::getline(transcript, line); ++index) {
        SCOPED_TRACE(line);
        const auto json = nlohmann::json::parse(line);
        // Guards script[index] against a transcript with too many lines; the check after the loop
        // catches one with too few.
        ASSERT_LT(index, script.size());
        EXPECT_EQ(json["verdict"], "ok");
        EXPECT_EQ(json["setting"], lineSettingName(script[index].setting));
        EXPECT_EQ(json["length"], script[index].bytes.size());
    }
    EXPECT_EQ(index, script.size());
}

TEST(RealTimeDownload, VirtualPortRunsTheDeviceInTheSameProcess) {
    TempDir dir;
    WriteFile(dir.file("boot.zpr"), bootImage());
    // With the device inside the download process, the test has no object to query and judges by
    // exit code and printed verdict.
    CliProcess download({"download", "--port", "virtual", dir.file("boot.zpr")});
    EXPECT_EQ(download.wait(kDownloadLimit), 0) << download.out() << download.err();
    EXPECT_NE(download.out().find("verdict: match"), std::string::npos) << download.out();
    EXPECT_NE(download.out().find("path: boot, end received"), std::string::npos) << download.out();
}

class RealTimeStop : public ::testing::TestWithParam<int> {};

// Ctrl-C (or SIGTERM) while the worker waits out the 10 s before the
// signature block: nothing more is sent, the port is free, exit 4.
TEST_P(RealTimeStop, SignalCancelsSendsNothingMoreAndReleasesThePort) {
    TempDir dir;
    WriteFile(dir.file("entry.zpr"), entryImage());
    auto dev = openDevice();
    ASSERT_TRUE(dev);

    CliProcess download({"download", "--port", dev->portPath(), dir.file("entry.zpr")});
    // The third packet is the last one before the long wait, so its arrival shows that the signal
    // will land inside that wait.
    ASSERT_TRUE(dev->waitForPackets(3, seconds(10))) << download.err();  // break, entry frame, signature and product
    const auto signalled = std::chrono::steady_clock::now();
    download.signal(GetParam());
    // The 5 s limit is wider than the 1 s bound below, so a slow exit is reported as slow and not
    // as a process that never ended.
    EXPECT_EQ(download.wait(seconds(5)), 4) << download.out() << download.err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, milliseconds(1000));
    EXPECT_NE(download.err().find("cancelled"), std::string::npos);

    // Opening the same path again from this process shows that the cancelled download no longer
    // holds the port.
    auto port = CreateSystemSerialPort();
    const auto opened = port->open(dev->portPath(), S115O);
    EXPECT_TRUE(opened.ok()) << opened.reason;
    port->close();

    std::this_thread::sleep_for(seconds(11));  // past the moment the signature block was due
    EXPECT_EQ(dev->records().size(), 3u);
    // The byte total, 1 + 513 + 21 = 535, is checked besides the records, since a few stray bytes
    // need not have become a packet yet.
    EXPECT_EQ(dev->bytesReceived(), 1u + 513u + 21u);
}

// The name generator makes the signal's name part of the test name, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Signals, RealTimeStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? std::string("SIGINT") : std::string("SIGTERM"); });

}  // namespace
}  // namespace tavrin::realtime
