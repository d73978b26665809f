// SPDX-License-Identifier: MIT
// The port list follows a sysfs tree built here while adapters appear and
// vanish, through the watcher, as the windows wire them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/port_watcher.h"
#include "support/fake_sysfs.h"
#include "window/port_choices.h"

namespace tavrin {
namespace {

TEST(PortChoicesWatched, TheListFollowsAdaptersComingAndGoing) {
    FakeSysfs sys;
    PortChoices choices([](const std::string&) { return false; });
    std::vector<std::vector<PortInfo>> reports;  // as the window's thread would get them
    PortWatcher watcher([&sys] { return ListPortsUnder(sys.root(), sys.devRoot()); },
                        [&reports](const std::vector<PortInfo>& ports) { reports.push_back(ports); });
    const auto follow = [&] {
        bool changed = false;
        for (const auto& ports : reports) changed = choices.update(ports) || changed;
        reports.clear();
        return changed;
    };
    const auto selected = [&] { return choices.items()[choices.selected().value()].port.name; };

    // COM1's ttyS has no UART behind it (type 0), COM2's has one.
    sys.addTty("ttyS0", "platform/serial8250", "0");
    sys.addTty("ttyS1", "pnp0/00:02", "4");
    watcher.Rescan();
    follow();
    choices.preferRemembered("/dev/serial/by-id/usb-FTDI_A1-if00-port0");
    EXPECT_EQ(choices.items()[0].label, "COM1 (/dev/ttyS0) \u2014 no device");
    EXPECT_EQ(selected(), "COM2");  // never a port with nothing behind it

    const std::string usb = "pci0000:00/0000:00:14.0/usb1";
    sys.addProduct(usb + "/1-2", "FT232R USB UART");
    sys.addTty("ttyUSB0", usb + "/1-2/1-2:1.0/ttyUSB0");
    sys.addByIdLink("usb-FTDI_A1-if00-port0", "ttyUSB0");
    watcher.Rescan();
    EXPECT_TRUE(follow());
    EXPECT_EQ(choices.items().front().label, "/dev/ttyUSB0 \u2014 FT232R USB UART");
    EXPECT_EQ(selected(), "/dev/ttyUSB0");  // the remembered adapter, arrived

    sys.removeTty("ttyUSB0");
    sys.removeByIdLink("usb-FTDI_A1-if00-port0");
    watcher.Rescan();
    EXPECT_TRUE(follow());
    EXPECT_EQ(choices.items().size(), 8u);
    EXPECT_FALSE(choices.selected());  // its unit's Download goes nowhere else
}

// Typed paths: absolute ones that exist; not a name relative to wherever
// the window was started.
TEST(PortChoicesWatched, ATypedDevicePathCountsWhenItExists) {
    EXPECT_TRUE(DevicePathExists("/dev/null"));
    EXPECT_FALSE(DevicePathExists("/dev/tavrin-no-such-tty"));
    EXPECT_FALSE(DevicePathExists("."));
    EXPECT_FALSE(DevicePathExists(""));
}

}  // namespace
}  // namespace tavrin
