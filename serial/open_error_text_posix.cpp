// SPDX-License-Identifier: MIT
#include "serial/open_error_text.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "serial/port_holder.h"

namespace tavrin {
namespace {

std::string GroupName(gid_t gid) {
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->gr_name;
}

}  // namespace

std::string OpenErrorText(const std::string& devicePath, int error, const std::filesystem::path& lockDirectory) {
    // "No such file or directory" reads as a file gone; for a port the
    // operator needs to hear that there is none by that name.
    if (error == ENOENT || error == ENODEV || error == ENXIO) return "no such port";
    std::string text = std::strerror(error);
    if (error == EBUSY) return text + ": " + BusyHolderText(devicePath, lockDirectory);
    if (error != EACCES) return text;
    struct stat st {};
    const std::string group = ::stat(devicePath.c_str(), &st) == 0 ? GroupName(st.st_gid) : std::string();
    if (group.empty()) return text + ": ask for read and write access to the port";
    return text + ": the port belongs to group " + group + "; add your user to it (sudo usermod -aG " + group +
           " $USER) and log in again";
}

}  // namespace tavrin
