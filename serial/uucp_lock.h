// SPDX-License-Identifier: MIT
#pragma once
// The lock file that serial programs agree on: /run/lock/LCK..ttyUSB0 holds
// its owner's process id as ten characters and a newline. A program that
// finds a live owner's file leaves the port alone; a file whose process has
// gone is stale and may be taken over.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "serial/port_result.h"

namespace tavrin {

inline const std::filesystem::path kLockDirectory = "/run/lock";

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3.
std::string LockFileName(const std::string& devicePath);

// The process a lock file names, when it is still alive.
std::optional<pid_t> LiveLockOwner(const std::filesystem::path& file);

class UucpLock {
public:
    explicit UucpLock(std::filesystem::path directory = kLockDirectory) : directory_(std::move(directory)) {}
    ~UucpLock() { release(); }
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock of `devicePath` (a resolved path). Busy, naming the owner,
    // when a live process holds it. Without a writable lock directory the lock
    // is skipped and this succeeds: the file only tells other programs.
    PortResult acquire(const std::string& devicePath);
    // Removes the file this object created, if any.
    void release();

private:
    std::filesystem::path directory_;
    std::filesystem::path held_;
};

}  // namespace tavrin
