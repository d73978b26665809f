#pragma once
// Port names the user can pick, and how a name reaches a device path.

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {

struct PortInfo {
    std::string name;         // what the port list shows: "COM1", "/dev/ttyUSB0", ...
    std::string devicePath;   // "/dev/ttyS0", "/dev/ttyUSB0", ...
    std::string description;  // USB product text where known, else empty
    std::string systemConsole;  // the console tty it is ("ttyS0"), else empty
};

// "COM1" ... "COM8" map to /dev/ttyS0 ... /dev/ttyS7; any other name is a
// device path used as it stands.
std::string DevicePathForPortName(const std::string& portName);

// "COM1" ... "COM8", then the serial devices present on this machine (USB and
// ACM adapters, ttyS ports with hardware behind them), sorted by name.
std::vector<PortInfo> ListPorts();

// The port list's items, as a sorted list box orders them: "COM1" ... "COM8"
// and the names of `machinePorts`, each once, ordered ignoring case.
std::vector<std::string> PortListItems(const std::vector<PortInfo>& machinePorts);

// The same list read from a sysfs tree and a /dev given by their roots, so the
// scan can be tried on trees built for the purpose.
std::vector<PortInfo> ListPortsUnder(const std::filesystem::path& sysRoot,
                                     const std::filesystem::path& devRoot = "/dev");

}  // namespace tavrin
