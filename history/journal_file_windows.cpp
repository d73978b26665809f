// SPDX-License-Identifier: MIT
#include <windows.h>

#include "history/journal_file.h"
#include "history/windows_error_text.h"

namespace tavrin::history {
namespace {

// Appends to the journal and hands its content over for merging through Win32 handles, under an
// exclusive lock on the whole file. A taker marks the file for deletion before it lets the lock
// go, so an appender that was waiting sees the mark and opens the path again. FileHandle closes
// the handle when a call or a retry ends, which gives up the lock too.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (ok()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// DELETE access is what lets TakeJournal mark the file for deletion through this same handle.
// Sharing all three kinds of access lets others open the journal while one holds it, so they wait
// at the lock and do not fail at the open.
HANDLE openJournal(const std::filesystem::path& journal, DWORD creation) {
    return CreateFileW(journal.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool waitForLock(HANDLE file) {
    // The zeroed OVERLAPPED starts the range at byte 0 and the two MAXDWORD halves make it 2^64 -
    // 1 bytes long, so bytes appended later are covered as well. Without LOCKFILE_FAIL_IMMEDIATELY
    // the call waits for its turn.
    OVERLAPPED at{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

// Whether the open file is still the journal: one taken meanwhile is being deleted.
bool stillNamed(HANDLE file) {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && !info.DeletePending;
}

}  // namespace

bool AppendToJournal(const std::filesystem::path& journal, const std::string& lines, std::string& error) {
    for (;;) {
        FileHandle file(openJournal(journal, OPEN_ALWAYS));
        if (!file.ok() || GetFileType(file.get()) != FILE_TYPE_DISK) {
            error = file.ok() ? "not a regular file" : WindowsErrorText(GetLastError());
            return false;
        }
        if (!waitForLock(file.get())) {
            error = WindowsErrorText(GetLastError());
            return false;
        }
        if (!stillNamed(file.get())) continue;
        LARGE_INTEGER end{};
        DWORD written = 0;
        // The move to the end comes after the lock is held, so no other appender can add lines
        // between it and the write. `end` stays zero: a distance of no bytes from FILE_END.
        if (!SetFilePointerEx(file.get(), end, nullptr, FILE_END) ||
            !WriteFile(file.get(), lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) ||
            written != lines.size() || !FlushFileBuffers(file.get())) {
            error = WindowsErrorText(GetLastError());
            return false;
        }
        return true;
    }
}

bool TakeJournal(const std::filesystem::path& journal, const std::function<bool(const std::string&)>& use,
                 std::string& error) {
    FileHandle file(openJournal(journal, OPEN_EXISTING));
    if (!file.ok()) {
        // Kept at once, before another call can replace it. A missing file and a missing folder
        // both mean there is no journal, which is a success.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        error = WindowsErrorText(code);
        return false;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = "not a regular file";
        return false;
    }
    if (!waitForLock(file.get())) {
        error = WindowsErrorText(GetLastError());
        return false;
    }
    if (!stillNamed(file.get())) return true;
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        // At the end of a disk file ReadFile succeeds with zero bytes, so false here means a real
        // error.
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            error = WindowsErrorText(GetLastError());
            return false;
        }
        if (n == 0) break;
        content.append(buffer, n);
    }
    if (use(content)) {
        // Deleted as the handle closes, while appenders still wait for the lock:
        // each then sees it going and starts a new journal.
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
    }
    return true;
}

}  // namespace tavrin::history
