// SPDX-License-Identifier: MIT
#include "serial/port_list.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace tavrin {
namespace {

// Builds the Windows port list from the COM names in the registry and the friendly names of
// present devices. ListPorts starts from the registered names plus COM1 to COM8, and uses the
// friendly names to describe them and to decide which have nothing behind them. ComPortNumber is
// the one parser behind device paths, sorting and ComPortWithoutDevice, so they agree on what a
// COM name is. Nothing is cached: each ListPorts call reads both sources again.
constexpr int kListedComPorts = 8;
constexpr int kLastComPort = 256;

std::string RegistryText(HKEY key, const char* value) {
    char text[256] = {};
    DWORD type = 0;
    // Registry strings may be stored without a terminator; holding back one byte of the zeroed
    // buffer guarantees one. Longer text makes the query fail and yields an empty string.
    DWORD size = sizeof text - 1;
    if (::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return text;
}

// The COM names the drivers have registered: HARDWARE\DEVICEMAP\SERIALCOMM
// holds one value per port, its data the name.
std::set<std::string> RegisteredPorts() {
    std::set<std::string> names;
    HKEY key = nullptr;
    // Without this key the set stays empty, and ListPorts still offers COM1 to COM8.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        char value[256] = {};
        char data[256] = {};
        // Both sizes are set again each round because the call overwrites them with the lengths it
        // found.
        DWORD valueSize = sizeof value;
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG result = ::RegEnumValueA(key, i, value, &valueSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS && type == REG_SZ && data[0] != '\0') names.insert(data);
    }
    ::RegCloseKey(key);
    return names;
}

// What Device Manager calls each port ("USB Serial Port (COM5)"), by COM name.
std::map<std::string, std::string> FriendlyNames() {
    std::map<std::string, std::string> names;
    // DIGCF_PRESENT leaves out devices that are installed but unplugged, so a name in this map
    // means a present device.
    const HDEVINFO devices = ::SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    // SetupDiEnumDeviceInfo fails unless cbSize is filled in first.
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure as INVALID_HANDLE_VALUE, not as a null key.
        if (key == INVALID_HANDLE_VALUE) continue;
        const std::string port = RegistryText(key, "PortName");
        ::RegCloseKey(key);
        char friendly[256] = {};
        if (port.empty() || !::SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                                 reinterpret_cast<BYTE*>(friendly), sizeof friendly - 1,
                                                                 nullptr)) {
            continue;
        }
        names[port] = friendly;
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return names;
}

}  // namespace

// The length limit leaves one to three digits, so the number cannot overflow. "com10" gives 10,
// "COM256" gives 256, while "COM257" and "COM05" give 0.
int ComPortNumber(const std::string& name) {
    if (name.size() < 4 || name.size() > 6) return 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    }
    if (name[3] == '0') return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number <= kLastComPort ? number : 0;
}

std::string DevicePathForPortName(const std::string& portName) {
    const int number = ComPortNumber(portName);
    if (number == 0) return portName;
    // The device namespace: COM10 and up cannot be opened by their bare name.
    return "\\\\.\\COM" + std::to_string(number);
}

std::string ResolvedDevicePath(const std::string& portName) { return DevicePathForPortName(portName); }

std::vector<PortInfo> ListPorts() {
    const std::set<std::string> registered = RegisteredPorts();
    std::set<std::string> names = registered;
    // The set drops duplicates, so a registered COM1 to COM8 still appears once.
    for (int i = 1; i <= kListedComPorts; ++i) names.insert("COM" + std::to_string(i));
    const std::map<std::string, std::string> friendly = FriendlyNames();

    std::vector<PortInfo> ports;
    for (const std::string& name : names) {
        const auto known = friendly.find(name);
        PortInfo port{name, DevicePathForPortName(name), known == friendly.end() ? std::string() : known->second, {}};
        // Drivers register the ports of present devices only; a COM name
        // listed for its number alone has nothing behind it.
        port.noDevice = registered.count(name) == 0 && known == friendly.end();
        ports.push_back(std::move(port));
    }
    // COM2 before COM10; names that are no COM name last, as they come.
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        const int x = ComPortNumber(a.name), y = ComPortNumber(b.name);
        // The set yields text order (COM1, COM10, COM2). Names without a number count as 257,
        // behind COM256, and the stable sort keeps their order among themselves.
        return (x == 0 ? kLastComPort + 1 : x) < (y == 0 ? kLastComPort + 1 : y);
    });
    return ports;
}

bool ComPortWithoutDevice(const std::string& name) {
    const int number = ComPortNumber(name);
    if (number == 0) return false;
    for (const PortInfo& port : ListPorts()) {
        // Comparing numbers rather than text lets "com5" find a port listed as "COM5".
        if (ComPortNumber(port.name) == number) return port.noDevice;
    }
    return true;
}

}  // namespace tavrin
