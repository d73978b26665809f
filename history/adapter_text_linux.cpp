// SPDX-License-Identifier: MIT
#include <system_error>

#include "history/adapter_text.h"
#include "serial/sysfs_attribute.h"

namespace tavrin::history {
namespace {

namespace fs = std::filesystem;

// The USB device the tty hangs off: the nearest folder up from its device
// link that has idVendor.
fs::path usbDevice(const fs::path& sysRoot, const std::string& ttyName) {
    std::error_code ec;
    // Resolving the link first makes parent_path climb the real device tree instead of the class
    // folder. A tty without a device link sets `ec`, and the loop is skipped.
    fs::path at = fs::canonical(sysRoot / "class/tty" / ttyName / "device", ec);
    for (int up = 0; !ec && up < 4 && !at.empty(); ++up, at = at.parent_path()) {
        if (fs::exists(at / "idVendor", ec)) return at;
    }
    return {};
}

std::string byIdName(const fs::path& devRoot, const fs::path& device) {
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    if (ec) return "";
    // With `ec` given, a missing by-id folder yields an empty walk, not an exception.
    for (const auto& entry : fs::directory_iterator(devRoot / "serial/by-id", ec)) {
        std::error_code linkError;
        // Both sides are fully resolved, so a device path that is itself a link still matches. A
        // dangling link has its own error code and is passed over.
        if (fs::canonical(entry.path(), linkError) == target && !linkError) return entry.path().string();
    }
    return "";
}

}  // namespace

std::string AdapterText(const std::string& devicePath, const fs::path& sysRoot, const fs::path& devRoot) {
    const fs::path device(devicePath);
    std::string text;
    if (const fs::path usb = usbDevice(sysRoot, device.filename().string()); !usb.empty()) {
        text = SysfsAttributeLine(usb / "idVendor") + ":" + SysfsAttributeLine(usb / "idProduct");
        if (const std::string serial = SysfsAttributeLine(usb / "serial"); !serial.empty()) text += " serial " + serial;
    }
    // Looked up even when no USB device was found, so the name may stand alone, without the
    // leading space.
    if (const std::string byId = byIdName(devRoot, device); !byId.empty()) text += (text.empty() ? "" : " ") + byId;
    return text;
}

}  // namespace tavrin::history
