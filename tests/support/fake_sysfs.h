// SPDX-License-Identifier: MIT
#pragma once
// A sysfs tree built under the test's temporary directory the way the kernel
// lays it out, for the port list's scan (ListPortsUnder).

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tavrin {

// A sysfs tree: /sys/class/tty/<name> links to the tty's directory under
// /sys/devices, whose `device` link (absent for virtual ttys) points at the
// hardware; USB devices carry a `product` file a level or two above. Each
// tty has its node in a /dev beside the tree (devRoot()).
class FakeSysfs {
public:
    using Path = std::filesystem::path;

    FakeSysfs() : root_(Path(::testing::TempDir()) / ("tavrin-sysfs-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "class" / "tty");
    }
    ~FakeSysfs() { std::filesystem::remove_all(root_); }
    const Path& root() const { return root_; }

    void addTty(const std::string& name, const std::string& hardware, const std::string& type = "") {
        const Path ttyDir = hardware.empty() ? root_ / "devices/virtual/tty" / name
                                             : root_ / "devices" / hardware / "tty" / name;
        std::filesystem::create_directories(ttyDir);
        if (!hardware.empty()) {
            std::filesystem::create_directory_symlink(std::filesystem::relative(root_ / "devices" / hardware, ttyDir),
                                                      ttyDir / "device");
        }
        if (!type.empty()) std::ofstream(ttyDir / "type") << type << "\n";
        std::filesystem::create_directory_symlink(std::filesystem::relative(ttyDir, root_ / "class/tty"),
                                                  root_ / "class/tty" / name);
        // Its node in devRoot(): a plain file stands for it (the scan only
        // looks whether it is there).
        std::filesystem::create_directories(devRoot());
        std::ofstream(devRoot() / name).flush();
    }
    // The node goes, the kernel's entry stays: a container's /dev without the host's ttyS nodes.
    void removeDevNode(const std::string& name) { std::filesystem::remove(devRoot() / name); }
    // The tty vanishes, as when its adapter is pulled out.
    void removeTty(const std::string& name) {
        const Path link = root_ / "class/tty" / name;
        const Path ttyDir = std::filesystem::weakly_canonical(link);
        std::filesystem::remove(link);
        std::filesystem::remove_all(ttyDir);
        removeDevNode(name);
    }
    // A /dev beside the tree (devRoot()) with udev's stable link for a tty:
    // dev/serial/by-id/<link> -> ../../<tty>.
    Path devRoot() const { return root_ / "dev"; }
    void addByIdLink(const std::string& link, const std::string& tty) {
        std::filesystem::create_directories(devRoot() / "serial/by-id");
        std::filesystem::create_symlink("../../" + tty, devRoot() / "serial/by-id" / link);
    }
    void removeByIdLink(const std::string& link) { std::filesystem::remove(devRoot() / "serial/by-id" / link); }
    void setConsole(const std::string& active) {
        std::filesystem::create_directories(root_ / "class/tty/console");
        std::ofstream(root_ / "class/tty/console/active") << active << "\n";
    }
    void addProduct(const std::string& usbDevice, const std::string& text) {
        std::filesystem::create_directories(root_ / "devices" / usbDevice);
        std::ofstream(root_ / "devices" / usbDevice / "product") << text << "\n";
    }

private:
    Path root_;
};

}  // namespace tavrin
