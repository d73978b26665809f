// SPDX-License-Identifier: MIT
#include "serial/uart_presence.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <system_error>

#include "serial/sysfs_attribute.h"

namespace tavrin {

// Judges from sysfs whether a tty node has a UART behind it: the node's device number picks the
// directory, whose device entry and type then decide.
bool UartKnownIn(const std::filesystem::path& ttyDir) {
    std::error_code ec;
    if (!std::filesystem::exists(ttyDir / "device", ec)) return false;
    const std::string type = SysfsAttributeLine(ttyDir / "type");
    // 0 is the kernel's type for an unknown port.
    return !type.empty() && type != "0";
}

bool NoUartBehind(const std::string& devicePath, const std::filesystem::path& sysRoot) {
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // stat() follows links, so an alias of a node numbered 4:64 also leads to dev/char/4:64.
    const std::filesystem::path ttyDir =
        sysRoot / "dev" / "char" / (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)));
    // Only serial-core ports carry a type; a tty without one says nothing.
    std::error_code ec;
    if (!std::filesystem::exists(ttyDir / "type", ec)) return false;
    return !UartKnownIn(ttyDir);
}

}  // namespace tavrin
