// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "history/lock_file.h"

namespace tavrin::history {
namespace {

// Open file description locks belong to the open file, not to the process:
// a second descriptor of the same process (SQLite's, a reader's) neither
// takes nor drops them, and they go when the holder's file is closed.
bool lockWhole(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool OpenLocked(const std::filesystem::path& file, LockKind kind, bool wait, HeldLock::Native& handle,
                std::string& error) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!lockWhole(fd, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, wait)) {
        error = errno == EAGAIN || errno == EACCES ? kHeldByAnother : std::strerror(errno);
        close(fd);
        return false;
    }
    handle = fd;
    return true;
}

void CloseLocked(HeldLock::Native handle) { close(static_cast<int>(handle)); }

void RemoveLockFile(const std::filesystem::path& file) { unlink(file.c_str()); }

LockState ProbeLock(const std::filesystem::path& file) {
    // Non-blocking: a FIFO put in its place must not hold the reader.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return LockState::Unknown;
    struct stat status {};
    LockState state = LockState::Unknown;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (lockWhole(fd, F_RDLCK, false)) {
            state = LockState::Free;
        } else if (errno == EAGAIN || errno == EACCES) {
            state = LockState::Held;
        }
    }
    close(fd);
    return state;
}

}  // namespace tavrin::history
