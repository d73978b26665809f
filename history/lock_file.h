// SPDX-License-Identifier: MIT
#pragma once
// A small file locked by the process that holds it, with a lock the system
// drops when that process ends however it ends (Linux: an open file
// description lock; Windows: LockFileEx). Whether a run still goes is asked
// of its lock, never of a process id: ids are reused and differ between
// containers. The lock is per machine: a history on a network file system
// shared by several hosts is not supported.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tavrin::history {

class HeldLock {
public:
    // Creates the file when missing and locks it for this process; null
    // with `error` when another process holds it or it cannot be made.
    static std::unique_ptr<HeldLock> Take(const std::filesystem::path& file, std::string& error) {
        return Lock(file, false, error);
    }
    // The same, but waits while another process holds it.
    static std::unique_ptr<HeldLock> Wait(const std::filesystem::path& file, std::string& error) {
        return Lock(file, true, error);
    }
    // A shared hold, waiting while someone holds it alone: many may share
    // it, and nobody takes it alone while one of them does.
    static std::unique_ptr<HeldLock> Share(const std::filesystem::path& file, std::string& error);
    // Releases the lock; the file stays.
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Removes the file while still holding it; the lock goes with this object.
    void Remove();

    // The system's handle of the open file: a descriptor, a HANDLE.
    using Native = std::intptr_t;

private:
    static std::unique_ptr<HeldLock> Lock(const std::filesystem::path& file, bool wait, std::string& error);
    HeldLock(Native handle, std::filesystem::path file) : handle_(handle), file_(std::move(file)) {}
    Native handle_;
    std::filesystem::path file_;
};

// What a lock that another process holds is told as.
inline constexpr char kHeldByAnother[] = "held by another process";

enum class LockKind { Alone, Shared };
// The system's part: opens (creating) and locks the file for good, or says why not.
bool OpenLocked(const std::filesystem::path& file, LockKind kind, bool wait, HeldLock::Native& handle,
                std::string& error);
// Closing drops the lock.
void CloseLocked(HeldLock::Native handle);
void RemoveLockFile(const std::filesystem::path& file);

enum class LockState {
    Held,     // a live process holds it
    Free,     // the file is there and nobody holds it: its holder is gone
    Unknown,  // no such file, or it cannot be asked
};
// Asks without disturbing anyone: the test lock is a shared one, which only
// the holder's exclusive lock refuses, so two readers asking at once never
// see each other as the holder.
LockState ProbeLock(const std::filesystem::path& file);

}  // namespace tavrin::history
