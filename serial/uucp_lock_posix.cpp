// SPDX-License-Identifier: MIT
#include "serial/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "serial/port_holder.h"

namespace tavrin {
namespace {

// The owner a lock file names; nullopt when it names none that can be read.
std::optional<pid_t> LockOwner(const std::filesystem::path& file) {
    std::ifstream in(file);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Writes our lock file under a private name, so that nobody ever reads it
// half-written; link() then makes it visible only if no lock exists yet.
std::filesystem::path WritePrivateLock(const std::filesystem::path& directory) {
    const std::filesystem::path temp = directory / ("LTMP." + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return {};
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace

std::optional<pid_t> LiveLockOwner(const std::filesystem::path& file) {
    const std::optional<pid_t> owner = LockOwner(file);
    if (owner && ProcessAlive(*owner)) return owner;
    return std::nullopt;
}

std::string LockFileName(const std::string& devicePath) {
    std::string name = devicePath;
    if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "LCK.." + name;
}

PortResult UucpLock::acquire(const std::string& devicePath) {
    release();
    const std::filesystem::path file = directory_ / LockFileName(devicePath);
    const std::filesystem::path temp = WritePrivateLock(directory_);
    if (temp.empty()) return PortResult::success();  // no lock directory we may write to

    PortResult result = PortResult::success();
    // Twice at most: once more after removing a stale file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::link(temp.c_str(), file.c_str()) == 0) {
            held_ = file;
            break;
        }
        if (errno != EEXIST) break;  // a lock directory that takes no links: go on without
        if (const std::optional<pid_t> owner = LiveLockOwner(file)) {
            result = PortResult::failure(PortCause::Busy, SystemCode::none(),
                                         devicePath + ": " + std::strerror(EBUSY) + ": in use by " +
                                             ProcessText(*owner) + ", named by its lock file " + file.string());
            break;
        }
        ::unlink(file.c_str());
    }
    ::unlink(temp.c_str());
    return result;
}

void UucpLock::release() {
    if (held_.empty()) return;
    // Only a file that still names us: a stale-lock cleaner may have replaced it.
    if (LockOwner(held_) == ::getpid()) ::unlink(held_.c_str());
    held_.clear();
}

}  // namespace tavrin
