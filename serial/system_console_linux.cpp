// SPDX-License-Identifier: MIT
#include "serial/system_console.h"

#include <sys/stat.h>

#include <sstream>

#include "serial/sysfs_attribute.h"

namespace tavrin {
namespace {

// Takes st_rdev, the device the node stands for, not st_dev, the filesystem holding it. stat()
// follows links, so a link gives its target's number.
bool DeviceNumber(const std::filesystem::path& path, dev_t& number) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode))) return false;
    number = st.st_rdev;
    return true;
}

}  // namespace

std::vector<std::string> ConsoleTtyNames(const std::filesystem::path& sysRoot) {
    std::istringstream in(ReadSysfsAttribute(sysRoot / "class" / "tty" / "console" / "active"));
    std::vector<std::string> names;
    std::string name;
    while (in >> name) names.push_back(name);
    return names;
}

std::string ConsoleBehind(const std::string& devicePath, const std::filesystem::path& sysRoot,
                          const std::filesystem::path& devRoot) {
    dev_t port = 0;
    // A missing path or one that is no character device leads to no console.
    if (!DeviceNumber(devicePath, port)) return {};
    // /dev/console itself always leads to the console.
    std::vector<std::string> names = ConsoleTtyNames(sysRoot);
    names.push_back("console");
    for (const std::string& name : names) {
        dev_t console = 0;
        // A name without a node under devRoot is skipped. With "tty0 ttyS0" active and a link to
        // ttyS0, tty0 differs and "ttyS0" is returned.
        if (DeviceNumber(devRoot / name, console) && console == port) return name;
    }
    return {};
}

}  // namespace tavrin
