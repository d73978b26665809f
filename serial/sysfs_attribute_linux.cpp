// SPDX-License-Identifier: MIT
#include "serial/sysfs_attribute.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace tavrin {
namespace {

bool isRegular(const struct stat& st) { return S_ISREG(st.st_mode); }

}  // namespace

std::string ReadSysfsAttribute(const std::filesystem::path& file) {
    // Looked at before it is opened: opening a FIFO or a terminal is itself
    // an act (it may wait for a writer, or claim a line).
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !isRegular(st)) return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    // And again once open: the name may lead elsewhere by now.
    if (::fstat(fd, &st) == 0 && isRegular(st)) {
        char buffer[kSysfsAttributeMaxBytes];
        while (text.size() < kSysfsAttributeMaxBytes) {
            const ssize_t got = ::read(fd, buffer, kSysfsAttributeMaxBytes - text.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

std::string SysfsAttributeLine(const std::filesystem::path& file) {
    std::string line = ReadSysfsAttribute(file);
    line.erase(std::min(line.find('\n'), line.size()));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

}  // namespace tavrin
