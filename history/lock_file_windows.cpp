// SPDX-License-Identifier: MIT
#include <windows.h>

#include "history/lock_file.h"
#include "history/windows_error_text.h"

namespace tavrin::history {
namespace {

// The first byte stands for the whole file.
bool lockFirstByte(HANDLE file, DWORD flags) {
    // Offset 0 and a length of 1 name just the first byte. Windows lets a range past the end of
    // the file be locked, so a newly created, empty file works too.
    OVERLAPPED at{};
    return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

}  // namespace

bool OpenLocked(const std::filesystem::path& file, LockKind kind, bool wait, HeldLock::Native& handle,
                std::string& error) {
    // Others may read, write and delete it: a reader asks it, a remover removes it.
    HANDLE opened =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = WindowsErrorText(GetLastError());
        return false;
    }
    // Alone without waiting sets both flags, while Shared with waiting passes 0: a shared lock
    // that blocks until it is granted.
    const DWORD alone = kind == LockKind::Alone ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!lockFirstByte(opened, alone | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY))) {
        // Read before CloseHandle, which may overwrite the thread's last error.
        const DWORD code = GetLastError();
        error = code == ERROR_LOCK_VIOLATION ? kHeldByAnother : WindowsErrorText(code);
        CloseHandle(opened);
        return false;
    }
    handle = reinterpret_cast<HeldLock::Native>(opened);
    return true;
}

void CloseLocked(HeldLock::Native handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

// Marked for deletion now; gone once the last handle (ours, a reader's) closes.
void RemoveLockFile(const std::filesystem::path& file) { DeleteFileW(file.c_str()); }

LockState ProbeLock(const std::filesystem::path& file) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_EXISTING keeps a probe from creating the file it asks about, so a missing one ends here
    // as Unknown.
    if (handle == INVALID_HANDLE_VALUE) return LockState::Unknown;
    LockState state = LockState::Unknown;
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        // A shared lock gets through beside other shared ones, so a file held only through
        // LockKind::Shared also reads as Free.
        if (lockFirstByte(handle, LOCKFILE_FAIL_IMMEDIATELY)) {
            state = LockState::Free;
            OVERLAPPED at{};
            // Unlocked explicitly because Windows may release a closed handle's locks with a
            // delay, and a leftover probe lock would refuse an exclusive taker.
            UnlockFileEx(handle, 0, 1, 0, &at);
        } else if (GetLastError() == ERROR_LOCK_VIOLATION) {
            state = LockState::Held;
        }
    }
    CloseHandle(handle);
    return state;
}

}  // namespace tavrin::history
