// SPDX-License-Identifier: MIT
// Text from outside (an image's product and path, a port's name, an adapter's
// USB strings, the device's bytes) never reaches the terminal raw: an image
// or a device must not be able to set the terminal's title, clear it, or
// reverse what follows. And JSON stays JSON whatever the bytes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "cli/json_text.h"
#include "cli/ports_report.h"
#include "serial/port_list.h"
#include "support/cli_process.h"
#include "support/fake_sysfs.h"
#include "support/image_builder.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using std::chrono::seconds;
using testcli::CliProcess;
using testcli::RunCli;

// OSC 0 (set the title) ended by BEL, then a right-to-left override.
const std::string kProduct = "\x1b]0;pwn\x07\xe2\x80\xae" "ab";
const std::string kShownProduct = "\\x1B]0;pwn\\x07\\xE2\\x80\\xAEab";
// Clear the screen, then a right-to-left override that would show "gpj" as "jpg".
const std::string kFileName = "img-\x1b[2J\xe2\x80\xae" "gpj.zpr";
const std::string kShownFileName = "img-\\x1B[2J\\xE2\\x80\\xAEgpj.zpr";

testimage::Bytes HostileImage() {
    return testimage::BuildImage({kProduct, std::nullopt, {{0x08010000, testimage::Filled(700)}}});
}

// Lines of plain text: no control byte but the line ends, no override.
void ExpectNothingRaw(const std::string& output) {
    for (const unsigned char c : output) {
        if (c == '\n') continue;
        ASSERT_FALSE(c < 0x20 || c == 0x7F) << "raw byte " << int(c) << " in:\n" << output;
    }
    EXPECT_EQ(output.find("\xe2\x80\xae"), std::string::npos) << "a raw right-to-left override in:\n" << output;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OutsideText, CommandsShowItEscaped) {
    testcli::TempDir dir;
    const std::string image = dir.file(kFileName);
    testcli::WriteFile(image, HostileImage());
    const std::string missing = dir.file("gone-" + kFileName);
    const std::string data = dir.file("app.bin");
    testcli::WriteFile(data, testimage::Filled(100));
    const std::string port = "/dev/tavrin-no-such-\x1b]0;x\x07";
    const std::string shownPort = "/dev/tavrin-no-such-\\x1B]0;x\\x07";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> says;  // each somewhere in stdout or stderr
    };
    const Case cases[] = {
        {"info", {"info", image}, kExitOk,
         {"image      " + dir.file(kShownFileName), "product    " + kShownProduct}},
        {"info of a missing image", {"info", missing}, kExitImageRefused,
         {"refused    " + dir.file("gone-" + kShownFileName)}},
        {"download of a missing image", {"download", "--port", port, missing}, kExitImageRefused,
         {dir.file("gone-" + kShownFileName) + ": "}},
        {"download to missing ports", {"download", "--port", port, "--port", port, image}, kExitOpenFailed,
         {shownPort + ": Open CommPort Fail", shownPort + " #2: Open CommPort Fail"}},
        {"pack", {"pack", "-o", dir.file("out-" + kFileName), "--product", "P", "--section", "0x100:" + data},
         kExitOk, {"wrote " + dir.file("out-" + kShownFileName) + ": "}},
        {"pack of a missing section file",
         {"pack", "-o", dir.file("x.zpr"), "--product", "P", "--section", "0x100:" + missing}, kExitUsage,
         {dir.file("gone-" + kShownFileName)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& part : c.says) EXPECT_TRUE(Contains(run.out + run.err, part)) << part << " in:\n" << run.out << run.err;
        ExpectNothingRaw(run.out);
        ExpectNothingRaw(run.err);
    }
}

// The raw bytes are kept where a program may need them.
TEST(OutsideText, InfoJsonKeepsTheProductsBytesInHex) {
    testimage::Bytes image = HostileImage();
    image[16 + kProduct.size()] = 0xFF;  // and one byte no UTF-8 has
    testimage::Seal(image);
    const testimage::TempFile file(image);
    const auto run = RunCli({"info", "--json", file.path()});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    const auto j = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << run.out;
    EXPECT_EQ(j["product_hex"], "1b5d303b70776e07e280ae6162ff");
    EXPECT_EQ(j["product"], kProduct + "\xef\xbf\xbd");  // U+FFFD for the byte
}

// Images made on Chinese systems carry their product in GB18030: info shows
// it decoded, in its text and its JSON, and keeps the bytes in hex.
TEST(OutsideText, InfoDecodesAGb18030Product) {
    const testimage::TempFile file(
        testimage::BuildImage({"K2 \xb2\xfa\xc6\xb7", std::nullopt, {{0x08010000, testimage::Filled(100)}}}));
    const auto text = RunCli({"info", file.path()});
    ASSERT_EQ(text.exitCode, kExitOk) << text.err;
    EXPECT_TRUE(Contains(text.out, "product    K2 产品\n")) << text.out;
    const auto run = RunCli({"info", "--json", file.path()});
    const auto j = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << run.out;
    EXPECT_EQ(j["product"], "K2 产品");
    EXPECT_EQ(j["product_hex"], "4b3220b2fac6b7");
}

// A whole download into two devices, the virtual one of `download --port
// virtual` and the one `simulate` plays: both verdicts show the product the
// device received escaped.
TEST(OutsideText, DeviceVerdictsShowTheReceivedProductEscaped) {
    const testimage::TempFile image(HostileImage());
    CliProcess simulate({"simulate"});
    const auto pty = simulate.firstLine(seconds(10));
    ASSERT_TRUE(pty) << simulate.err();

    const auto download = RunCli({"download", "--port", "virtual", "--port", *pty, image.path()});
    EXPECT_EQ(download.exitCode, kExitOk) << download.out << download.err;
    EXPECT_TRUE(Contains(download.out + download.err, "product: \"" + kShownProduct + "\""))
        << download.out << download.err;
    ExpectNothingRaw(download.out);
    ExpectNothingRaw(download.err);

    EXPECT_EQ(simulate.wait(seconds(10)), kExitOk) << simulate.err();
    EXPECT_TRUE(Contains(simulate.out(), "product: \"" + kShownProduct + "\"")) << simulate.out();
    ExpectNothingRaw(simulate.out());
    ExpectNothingRaw(simulate.err());
}

// The port list from a sysfs tree whose adapters name themselves with
// control bytes and bytes that are no UTF-8.
TEST(OutsideText, PortListShowsAdapterStringsEscapedAndKeepsTheirBytesInJson) {
    FakeSysfs sys;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    sys.addTty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    sys.addProduct(usb + "/1-1", "FT\x1b]0;pwn\x07 \xe2\x80\xae" "RTU");
    sys.addTty("ttyUSB1", usb + "/1-2/1-2:1.0/ttyUSB1");
    sys.addProduct(usb + "/1-2", "caf\xe9 \xff");
    const std::vector<PortInfo> ports = ListPortsUnder(sys.root(), sys.root() / "dev");
    ASSERT_EQ(ports.size(), 10u);

    const std::string table = cli::PortsTable(ports);
    ExpectNothingRaw(table);
    EXPECT_TRUE(Contains(table, "/dev/ttyUSB0  FT\\x1B]0;pwn\\x07 \\xE2\\x80\\xAERTU\n")) << table;
    EXPECT_TRUE(Contains(table, "/dev/ttyUSB1  caf\\xE9 \\xFF\n")) << table;

    const auto json = nlohmann::json::parse(cli::JsonText(cli::PortsJson(ports), 2), nullptr, false);
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[8]["description"], "FT\x1b]0;pwn\x07 \xe2\x80\xae" "RTU");
    EXPECT_EQ(json[9]["description"], "caf\xef\xbf\xbd \xef\xbf\xbd");
    EXPECT_EQ(json[9]["description_hex"], "636166e920ff");
    EXPECT_EQ(json[0]["description_hex"], "");
}

}  // namespace
}  // namespace tavrin
