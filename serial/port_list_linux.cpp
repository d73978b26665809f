// SPDX-License-Identifier: MIT
#include "serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <system_error>

#include "serial/sysfs_attribute.h"
#include "serial/system_console.h"
#include "serial/uart_presence.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

constexpr int kComPortCount = 8;

// "COM1" .. "COM8" -> 0 .. 7; -1 for any other name.
int ComPortIndex(const std::string& name) {
    if (name.size() != 4 || name.compare(0, 3, "COM") != 0) return -1;
    const int digit = name[3] - '0';
    return digit >= 1 && digit <= kComPortCount ? digit - 1 : -1;
}

// "ttyS0" .. "ttyS7" -> 0 .. 7; -1 for any other name.
int LegacySerialIndex(const std::string& ttyName) {
    if (ttyName.size() != 5 || ttyName.compare(0, 4, "ttyS") != 0) return -1;
    const int digit = ttyName[4] - '0';
    return digit >= 0 && digit < kComPortCount ? digit : -1;
}

// The USB product text of the device behind a tty: the interface a tty hangs
// off has none, the USB device above it does.
std::string ProductText(const fs::path& sysRoot, const fs::path& deviceLink) {
    std::error_code ec;
    const fs::path devicesRoot = fs::weakly_canonical(sysRoot / "devices", ec);
    fs::path dir = fs::weakly_canonical(deviceLink, ec);
    if (ec) return {};
    while (dir.has_relative_path() && dir != devicesRoot && dir != dir.parent_path()) {
        if (fs::is_regular_file(dir / "product", ec)) return SysfsAttributeLine(dir / "product");
        dir = dir.parent_path();
    }
    return {};
}

bool IsLegacySerial(const std::string& ttyName) { return ttyName.compare(0, 4, "ttyS") == 0; }

// "ttyUSB2" before "ttyUSB10".
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && std::isdigit(static_cast<unsigned char>(a[iEnd]))) ++iEnd;
            while (jEnd < b.size() && std::isdigit(static_cast<unsigned char>(b[jEnd]))) ++jEnd;
            std::string x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// udev's stable names for adapters: /dev/serial/by-id/<name> -> ../../ttyUSB0,
// by the tty they lead to.
std::map<std::string, std::string> ByIdPaths(const fs::path& devRoot) {
    std::map<std::string, std::string> paths;
    std::error_code ec;
    for (fs::directory_iterator it(devRoot / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError) continue;
        const std::string byId = "/dev/serial/by-id/" + it->path().filename().string();
        // Several links may lead to one tty; the first by name, whatever order the directory has.
        auto [entry, inserted] = paths.emplace(target.filename().string(), byId);
        if (!inserted && byId < entry->second) entry->second = byId;
    }
    return paths;
}

}  // namespace

std::string DevicePathForPortName(const std::string& portName) {
    const int index = ComPortIndex(portName);
    if (index < 0) return portName;
    return "/dev/ttyS" + std::to_string(index);
}

std::string ResolvedDevicePath(const std::string& portName) {
    const std::string path = DevicePathForPortName(portName);
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved.string();
}

std::vector<PortInfo> ListPortsUnder(const fs::path& sysRoot, const fs::path& devRoot) {
    std::vector<PortInfo> ports;
    for (int i = 0; i < kComPortCount; ++i) {
        ports.push_back({"COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i), {}, {}});
    }

    std::vector<PortInfo> found;
    // A COM name whose ttyS the kernel did not register has nothing behind
    // it; that is known only when the tree could be read.
    std::vector<bool> registered(kComPortCount, false);
    std::error_code ec;
    fs::directory_iterator it(sysRoot / "class" / "tty", ec);
    const bool treeRead = !ec;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string ttyName = it->path().filename().string();
        std::error_code deviceError;
        if (!fs::exists(it->path() / "device", deviceError)) continue;  // consoles, ptys, other virtual ttys
        // The 8250 driver registers ttyS ports whether or not a UART answers.
        const bool noUart = IsLegacySerial(ttyName) && !UartKnownIn(it->path());
        const std::string description = ProductText(sysRoot, it->path() / "device");
        const int comIndex = LegacySerialIndex(ttyName);
        if (comIndex >= 0) {
            // Already listed under its COM name.
            PortInfo& port = ports[static_cast<std::size_t>(comIndex)];
            port.description = description;
            port.noDevice = noUart;
            registered[static_cast<std::size_t>(comIndex)] = true;
            continue;
        }
        if (noUart) continue;  // past COM8 only ports with a UART are listed
        const std::string path = "/dev/" + ttyName;
        found.push_back({path, path, description, {}});
    }
    for (int i = 0; i < kComPortCount; ++i) {
        if (treeRead && !registered[static_cast<std::size_t>(i)]) ports[static_cast<std::size_t>(i)].noDevice = true;
    }
    std::sort(found.begin(), found.end(), [](const PortInfo& a, const PortInfo& b) { return NaturalLess(a.name, b.name); });
    ports.insert(ports.end(), found.begin(), found.end());
    const std::map<std::string, std::string> byId = ByIdPaths(devRoot);
    std::error_code devError;
    const bool devRead = fs::is_directory(devRoot, devError);
    for (PortInfo& port : ports) {
        const fs::path relative = fs::path(port.devicePath).lexically_relative("/dev");
        const fs::path node = devRoot / relative;
        port.systemConsole = ConsoleBehind(node.string(), sysRoot, devRoot);
        // A container's /dev often lacks the host's ttyS nodes.
        std::error_code nodeError;
        if (devRead && IsLegacySerial(relative.string()) && !fs::exists(node, nodeError)) port.noDevice = true;
        if (const auto link = byId.find(relative.string()); link != byId.end()) port.byIdPath = link->second;
    }
    return ports;
}

std::vector<PortInfo> ListPorts() {
    if (const char* root = std::getenv("TAVRIN_PORT_SCAN_ROOT"); root && *root) {
        return ListPortsUnder(fs::path(root) / "sys", fs::path(root) / "dev");
    }
    return ListPortsUnder("/sys", "/dev");
}

}  // namespace tavrin
