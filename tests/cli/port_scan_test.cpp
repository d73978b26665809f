// SPDX-License-Identifier: MIT
// `ports` over a scan tree ($TAVRIN_PORT_SCAN_ROOT) that is not what the
// kernel makes: FIFOs and endless devices where attributes should be, and
// two tty names that read alike once escaped.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/fake_sysfs.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using testcli::CliProcess;

// A scan root around a FakeSysfs: <root>/sys is the tree, <root>/dev its /dev
// (the ttys' nodes).
class ScanRoot {
public:
    ScanRoot() {
        fs::create_directory_symlink(sys.root(), root_.file("sys"));
        fs::create_directories(sys.devRoot());
        fs::create_directory_symlink(sys.devRoot(), root_.file("dev"));
        ::setenv("TAVRIN_PORT_SCAN_ROOT", root_.path().c_str(), 1);
    }
    ~ScanRoot() { ::unsetenv("TAVRIN_PORT_SCAN_ROOT"); }
    fs::path devRoot() const { return root_.file("dev"); }
    FakeSysfs sys;

private:
    testcli::TempDir root_;
};

TEST(PortScan, FifosAndEndlessFilesInTheTreeNeitherHangNorFillMemory) {
    ScanRoot scan;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    // A product that is a FIFO nobody writes, one that is /dev/zero, UART
    // types that are /dev/zero and a FIFO, and the console list a FIFO.
    scan.sys.addTty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    fs::create_directories(scan.sys.root() / "devices" / usb / "1-1");
    ASSERT_EQ(::mkfifo((scan.sys.root() / "devices" / usb / "1-1/product").c_str(), 0600), 0);
    scan.sys.addTty("ttyUSB1", usb + "/1-2/1-2:1.0/ttyUSB1");
    fs::create_symlink("/dev/zero", scan.sys.root() / "devices" / usb / "1-2/product");
    scan.sys.addTty("ttyS9", "pnp0/00:05");
    fs::create_symlink("/dev/zero", scan.sys.root() / "devices/pnp0/00:05/tty/ttyS9/type");
    scan.sys.addTty("ttyS10", "pnp0/00:06");
    ASSERT_EQ(::mkfifo((scan.sys.root() / "devices/pnp0/00:06/tty/ttyS10/type").c_str(), 0600), 0);
    fs::create_directories(scan.sys.root() / "class/tty/console");
    ASSERT_EQ(::mkfifo((scan.sys.root() / "class/tty/console/active").c_str(), 0600), 0);
    // A terminal device behind ttyUSB2's name, so the console list is read for it.
    scan.sys.addTty("ttyUSB2", usb + "/1-3/1-3:1.0/ttyUSB2");
    scan.sys.addProduct(usb + "/1-3", "FT232R USB UART");
    fs::remove(scan.devRoot() / "ttyUSB2");
    fs::create_symlink("/dev/null", scan.devRoot() / "ttyUSB2");

    for (const char* format : {"--json", ""}) {
        SCOPED_TRACE(format);
        CliProcess ports(*format ? std::vector<std::string>{"ports", format} : std::vector<std::string>{"ports"});
        ASSERT_EQ(ports.wait(seconds(10)), kExitOk) << "ports did not end: " << ports.err();
        const std::string out = ports.out();
        EXPECT_NE(out.find("/dev/ttyUSB0"), std::string::npos) << out;
        EXPECT_NE(out.find("/dev/ttyUSB1"), std::string::npos) << out;
        EXPECT_NE(out.find("FT232R USB UART"), std::string::npos) << out;
        EXPECT_EQ(out.find("/dev/ttyS9"), std::string::npos) << "a UART type that is no file is no UART";
        EXPECT_EQ(out.find("/dev/ttyS10"), std::string::npos);
        EXPECT_LT(out.size(), 4000u);
    }
}

// A COM port with nothing behind it is listed, marked "(no device)" at the
// end of its description (the name and device columns stay as they are, for
// scripts and the shell's completion), and `no_device` in JSON.
TEST(PortScan, PortsWithNothingBehindThemAreMarked) {
    ScanRoot scan;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    scan.sys.addTty("ttyS0", "pnp0/00:01", "4");           // a UART
    scan.sys.addTty("ttyS1", "platform/serial8250", "0");  // registered, no UART
    scan.sys.addTty("ttyS2", "pnp0/00:03", "4");
    scan.sys.removeDevNode("ttyS2");                       // a UART, but /dev lacks its node
    scan.sys.addTty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    scan.sys.addProduct(usb + "/1-1", "FT232R USB UART");
    // COM4 ... COM8: no ttyS registered at all.
    const std::map<std::string, bool> noDevice = {
        {"COM1", false}, {"COM2", true}, {"COM3", true}, {"COM4", true}, {"COM5", true},
        {"COM6", true},  {"COM7", true}, {"COM8", true}, {"/dev/ttyUSB0", false}};

    CliProcess table({"ports"});
    ASSERT_EQ(table.wait(seconds(10)), kExitOk) << table.err();
    std::istringstream lines(table.out());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("NAME", 0), 0u) << line;
    std::map<std::string, bool> marked;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, device;
        fields >> name >> device;
        EXPECT_EQ(device.rfind("/dev/tty", 0), 0u) << line;
        const bool mark = line.size() >= 12 && line.compare(line.size() - 12, 12, " (no device)") == 0;
        marked[name] = mark;
    }
    EXPECT_EQ(marked, noDevice) << table.out();
    EXPECT_NE(table.out().find("/dev/ttyUSB0  FT232R USB UART\n"), std::string::npos) << table.out();

    CliProcess listed({"ports", "--json"});
    ASSERT_EQ(listed.wait(seconds(10)), kExitOk) << listed.err();
    std::map<std::string, bool> inJson;
    for (const auto& port : nlohmann::json::parse(listed.out())) inJson[port["name"]] = port["no_device"];
    EXPECT_EQ(inJson, noDevice) << listed.out();
}

// "ttyUSB\xff" (a byte that is no UTF-8) and "ttyUSB\\xFF" (four characters)
// are shown alike by escaping: each is told apart by its bytes, and JSON
// carries the bytes of the one that is not UTF-8.
TEST(PortScan, NamesThatReadAlikeAreToldApart) {
    ScanRoot scan;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    scan.sys.addTty("ttyUSB\xff", usb + "/1-1/1-1:1.0/ttyUSB");
    scan.sys.addTty("ttyUSB\\xFF", usb + "/1-2/1-2:1.0/ttyUSB");
    scan.sys.addTty("ttyUSB0", usb + "/1-3/1-3:1.0/ttyUSB");

    CliProcess table({"ports"});
    ASSERT_EQ(table.wait(seconds(10)), kExitOk) << table.err();
    EXPECT_NE(table.out().find("/dev/ttyUSB\\xFF (bytes 2f6465762f747479555342ff)"), std::string::npos) << table.out();
    EXPECT_NE(table.out().find("/dev/ttyUSB\\xFF (bytes 2f6465762f7474795553425c784646)"), std::string::npos)
        << table.out();
    EXPECT_NE(table.out().find("/dev/ttyUSB0 "), std::string::npos) << "a unique name stays as it is";
    EXPECT_EQ(table.out().find("/dev/ttyUSB0 (bytes"), std::string::npos);

    CliProcess listed({"ports", "--json"});
    ASSERT_EQ(listed.wait(seconds(10)), kExitOk) << listed.err();
    const auto ports = nlohmann::json::parse(listed.out());
    int withHex = 0;
    for (const auto& port : ports) {
        if (!port.contains("name_hex")) continue;
        ++withHex;
        EXPECT_EQ(port["name_hex"], "2f6465762f747479555342ff");
        EXPECT_EQ(port["device_hex"], "2f6465762f747479555342ff");
        EXPECT_EQ(port["name"], "/dev/ttyUSB\xef\xbf\xbd");
    }
    EXPECT_EQ(withHex, 1) << listed.out();
}

}  // namespace
}  // namespace tavrin
