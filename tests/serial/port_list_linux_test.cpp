// SPDX-License-Identifier: MIT
// Port names and the port list, the latter read from a sysfs tree built here
// the way the kernel lays it out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "serial/port_list.h"
#include "support/fake_sysfs.h"
#include "support/pty_pair.h"

namespace fs = std::filesystem;

namespace tavrin {

void PrintTo(const PortInfo& p, std::ostream* os) {
    *os << "{" << p.name << ", " << p.devicePath << ", " << p.description << ", " << p.systemConsole << ", "
        << p.byIdPath << (p.noDevice ? ", no device" : "") << "}";
}

namespace {

TEST(DevicePathForPortName, ComNamesMapToTheFirstEightLegacyPorts) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM8", "/dev/ttyS7"},
        {"COM9", "COM9"},
        {"COM10", "COM10"},
        {"COM0", "COM0"},
        {"com1", "com1"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(DevicePathForPortName(name), path) << name;
}

// COM1 ... COM8 as a scan lists them where the kernel registered none of
// their ttyS: nothing behind any of them.
std::vector<PortInfo> ComPorts(bool noDevice = true) {
    std::vector<PortInfo> ports;
    for (int i = 0; i < 8; ++i) {
        ports.push_back({"COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i), "", ""});
        ports.back().noDevice = noDevice;
    }
    return ports;
}

TEST(ListPorts, ComPortsThenTheAdaptersPresentSorted) {
    FakeSysfs sys;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    sys.addProduct(usb + "/1-2", "FT232R USB UART");
    sys.addTty("ttyUSB0", usb + "/1-2/1-2:1.0/ttyUSB0");
    sys.addProduct(usb + "/1-3", "CP2102 USB to UART Bridge Controller");
    sys.addTty("ttyUSB10", usb + "/1-3/1-3:1.0/ttyUSB10");
    sys.addProduct(usb + "/1-1", "Pico");
    sys.addTty("ttyACM0", usb + "/1-1/1-1:1.0");
    sys.addTty("ttyS0", "pnp0/00:01", "4");            // a real UART on the board
    sys.addTty("ttyS1", "platform/serial8250", "0");   // placeholder without a UART
    sys.addTty("ttyS9", "pci0000:00/0000:00:1e.0", "4");
    sys.addTty("tty0", "");
    sys.addTty("ptmx", "");

    std::vector<PortInfo> expected = ComPorts();
    expected[0].noDevice = false;  // COM1, ttyS0; COM2's ttyS1 has no UART
    expected.push_back({"/dev/ttyACM0", "/dev/ttyACM0", "Pico", ""});
    expected.push_back({"/dev/ttyS9", "/dev/ttyS9", "", ""});
    expected.push_back({"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", ""});
    expected.push_back({"/dev/ttyUSB10", "/dev/ttyUSB10", "CP2102 USB to UART Bridge Controller", ""});
    EXPECT_EQ(ListPortsUnder(sys.root(), sys.devRoot()), expected);
}

TEST(ListPorts, LegacyPortWithUsbProductKeepsItsComName) {
    FakeSysfs sys;
    sys.addProduct("pci0000:00/usb2/2-1", "Dual RS232");
    sys.addTty("ttyS3", "pci0000:00/usb2/2-1/2-1:1.0", "4");
    std::vector<PortInfo> expected = ComPorts();
    expected[3].description = "Dual RS232";
    expected[3].noDevice = false;
    EXPECT_EQ(ListPortsUnder(sys.root(), sys.devRoot()), expected);
}

// The kernel console marked, whichever of its names the list shows: here a
// /dev of the test's own where ttyS2 and ttyUSB1 are terminals.
TEST(ListPorts, MarksTheSystemConsole) {
    test::PtyPair console, adapter;
    ASSERT_TRUE(console.ok() && adapter.ok());
    const fs::path dev = fs::path(::testing::TempDir()) / ("tavrin-dev-" + std::to_string(::getpid()));
    fs::remove_all(dev);
    fs::create_directories(dev);
    fs::create_symlink(console.slaveName(), dev / "ttyS2");
    fs::create_symlink(adapter.slaveName(), dev / "ttyUSB1");
    FakeSysfs sys;
    sys.addTty("ttyS2", "pnp0/00:03", "4");
    sys.addTty("ttyUSB1", "pci0000:00/usb1/1-4/1-4:1.0/ttyUSB1");
    sys.setConsole("tty0 ttyS2");

    std::vector<PortInfo> expected = ComPorts();
    expected[2].systemConsole = "ttyS2";
    expected[2].noDevice = false;
    expected.push_back({"/dev/ttyUSB1", "/dev/ttyUSB1", "", ""});
    EXPECT_EQ(ListPortsUnder(sys.root(), dev), expected);
    fs::remove_all(dev);
}

// udev's stable name goes with the adapter it leads to, whatever tty number
// the adapter got; an adapter without one has none.
TEST(ListPorts, AdaptersCarryTheirByIdPath) {
    FakeSysfs sys;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    sys.addTty("ttyUSB3", usb + "/1-2/1-2:1.0/ttyUSB3");
    sys.addTty("ttyACM0", usb + "/1-3/1-3:1.0");
    sys.addTty("ttyS1", "pnp0/00:02", "4");
    sys.addByIdLink("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB3");
    sys.addByIdLink("usb-Raspberry_Pi_Pico_E660-if00", "ttyACM0");
    sys.addByIdLink("usb-Raspberry_Pi_Pico_E660-if00-alias", "ttyACM0");  // two links: the first by name

    std::vector<PortInfo> expected = ComPorts();
    expected[1].noDevice = false;
    expected.push_back({"/dev/ttyACM0", "/dev/ttyACM0", "", "", "/dev/serial/by-id/usb-Raspberry_Pi_Pico_E660-if00"});
    expected.push_back({"/dev/ttyUSB3", "/dev/ttyUSB3", "", "",
                        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"});
    EXPECT_EQ(ListPortsUnder(sys.root(), sys.devRoot()), expected);
}

// The programs can be pointed at a tree of their own.
TEST(ListPorts, ScansTheRootTheEnvironmentNames) {
    FakeSysfs sys;
    sys.addTty("ttyUSB7", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB7");
    const fs::path root = fs::path(::testing::TempDir()) / ("tavrin-scan-root-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::create_directory_symlink(sys.root(), root / "sys");
    ::setenv("TAVRIN_PORT_SCAN_ROOT", root.c_str(), 1);
    const std::vector<PortInfo> ports = ListPorts();
    ::unsetenv("TAVRIN_PORT_SCAN_ROOT");
    fs::remove_all(root);
    std::vector<PortInfo> expected = ComPorts();
    expected.push_back({"/dev/ttyUSB7", "/dev/ttyUSB7", "", ""});
    EXPECT_EQ(ports, expected);
}

// Without a tree and a /dev to read nothing is known of the COM ports: none is marked.
TEST(ListPorts, WithoutSysfsOnlyComPorts) {
    EXPECT_EQ(ListPortsUnder("/nonexistent/tavrin-sysfs", "/nonexistent/tavrin-dev"), ComPorts(false));
}

// Which ports have nothing behind them: a ttyS whose UART the kernel does not
// know (type 0) or whose node /dev lacks, or that was never registered; a USB
// tty is its adapter, there while its entry is.
TEST(ListPorts, MarksPortsWithNothingBehindThem) {
    const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/";
    struct Case {
        const char* what;
        std::function<void(FakeSysfs&)> make;
        const char* name;  // the port looked at; listed whenever `listed`
        bool listed;
        bool noDevice;
    };
    const Case cases[] = {
        {"a UART of a known type", [](FakeSysfs& s) { s.addTty("ttyS1", "pnp0/00:02", "4"); }, "COM2", true, false},
        {"UART type 0, unknown", [](FakeSysfs& s) { s.addTty("ttyS1", "platform/serial8250", "0"); }, "COM2", true, true},
        {"no UART type at all", [](FakeSysfs& s) { s.addTty("ttyS1", "platform/serial8250"); }, "COM2", true, true},
        {"never registered", [](FakeSysfs&) {}, "COM2", true, true},
        {"a UART whose node is missing",
         [](FakeSysfs& s) {
             s.addTty("ttyS1", "pnp0/00:02", "4");
             s.removeDevNode("ttyS1");
         },
         "COM2", true, true},
        {"a USB tty", [&usb](FakeSysfs& s) { s.addTty("ttyUSB0", usb + "ttyUSB0"); }, "/dev/ttyUSB0", true, false},
        {"a USB tty whose node is not there yet",
         [&usb](FakeSysfs& s) {
             s.addTty("ttyUSB0", usb + "ttyUSB0");
             s.removeDevNode("ttyUSB0");
         },
         "/dev/ttyUSB0", true, false},
        {"past COM8, a UART", [](FakeSysfs& s) { s.addTty("ttyS12", "pnp0/00:0c", "4"); }, "/dev/ttyS12", true, false},
        {"past COM8, no UART: not listed", [](FakeSysfs& s) { s.addTty("ttyS12", "platform/serial8250", "0"); },
         "/dev/ttyS12", false, false},
        {"past COM8, a UART whose node is missing",
         [](FakeSysfs& s) {
             s.addTty("ttyS12", "pnp0/00:0c", "4");
             s.removeDevNode("ttyS12");
         },
         "/dev/ttyS12", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSysfs sys;
        c.make(sys);
        const std::vector<PortInfo> ports = ListPortsUnder(sys.root(), sys.devRoot());
        const auto port = std::find_if(ports.begin(), ports.end(), [&c](const PortInfo& p) { return p.name == c.name; });
        ASSERT_EQ(port != ports.end(), c.listed);
        if (c.listed) {
            EXPECT_EQ(port->noDevice, c.noDevice);
        }
    }
}

}  // namespace
}  // namespace tavrin
