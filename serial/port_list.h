// SPDX-License-Identifier: MIT
#pragma once
// Port names the user can pick, and how a name reaches a device path.

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {

struct PortInfo {
    std::string name;         // what the port list shows: "COM1", "/dev/ttyUSB0", ...
    std::string devicePath;   // "/dev/ttyS0", "/dev/ttyUSB0", "\\.\COM5", ...
    std::string description;  // USB product text (Linux) or the device's friendly name (Windows), else empty
    std::string systemConsole;  // the console tty it is ("ttyS0"), else empty; always empty on Windows
    // Linux: the adapter's /dev/serial/by-id link ("/dev/serial/by-id/usb-FTDI_..."), which names
    // the same adapter whatever tty number it gets; empty where udev made none, and on Windows.
    std::string byIdPath = {};
    // Listed, but nothing answers behind it: a ttyS whose UART the kernel
    // does not know (type 0) or whose node is missing, a COM name without a
    // present device. Never chosen for the operator; opening it says "no such port".
    bool noDevice = false;

    bool operator==(const PortInfo&) const = default;
};

// Linux: "COM1" ... "COM8" map to /dev/ttyS0 ... /dev/ttyS7; any other name
// is a device path used as it stands. Windows: "COM1" ... "COM256" map to
// \\.\COM1 ... \\.\COM256; any other name is used as it stands.
std::string DevicePathForPortName(const std::string& portName);

// The device a port name leads to now, as a record names the device opened:
// on Linux DevicePathForPortName with every symbolic link resolved
// (/dev/serial/by-id/usb-... -> /dev/ttyUSB0, the path the port's lock is
// keyed by), that path itself where it does not resolve; on Windows
// DevicePathForPortName.
std::string ResolvedDevicePath(const std::string& portName);

// "COM1" ... "COM8" (marked noDevice where nothing is behind them), then the
// serial ports present on this machine, sorted by name: on Linux USB and ACM
// adapters and ttyS ports with hardware behind them; on Windows the COM ports
// the drivers registered.
std::vector<PortInfo> ListPorts();

// The port list's items, as a sorted list box orders them: "COM1" ... "COM8"
// and the names of `machinePorts`, each once, ordered ignoring case.
std::vector<std::string> PortListItems(const std::vector<PortInfo>& machinePorts);
// The same items with what is known of each: a machine port as the scan
// found it, a "COM1" ... "COM8" the machine lacks with its device path only.
std::vector<PortInfo> PortListEntries(const std::vector<PortInfo>& machinePorts);

// Windows: the number of "COM1" ... "COM256" (in any case), 0 for any other name.
int ComPortNumber(const std::string& name);
// Windows: whether `name` is a COM name with no present device behind it
// (listed as noDevice, or not listed at all); false for any other name.
bool ComPortWithoutDevice(const std::string& name);

// Linux: the list read from a sysfs tree and a /dev given by their roots, so
// the scan can be tried on trees built for the purpose. ListPorts scans
// $TAVRIN_PORT_SCAN_ROOT/sys and $TAVRIN_PORT_SCAN_ROOT/dev when that is set
// (so the programs can be shown adapters coming and going without hardware),
// else /sys and /dev. The names and paths it reports are the real /dev ones.
std::vector<PortInfo> ListPortsUnder(const std::filesystem::path& sysRoot,
                                     const std::filesystem::path& devRoot = "/dev");

}  // namespace tavrin
