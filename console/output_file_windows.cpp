// SPDX-License-Identifier: MIT
#include "console/output_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "text/windows_path.h"

namespace tavrin {
namespace {

std::string SystemText(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

// A file on a disk, neither a folder nor a link (a reparse point).
bool IsRegularFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// A C stream that owns `file`; nothing (and `file` closed) when none can be made.
std::FILE* StreamOwning(HANDLE file) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    std::FILE* stream = fd >= 0 ? ::_fdopen(fd, "wb") : nullptr;
    if (stream) return stream;
    if (fd >= 0) {
        ::_close(fd);
    } else {
        ::CloseHandle(file);
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> OutputRefusal(const std::string& output) {
    // The name itself, not what a link leads to.
    const HANDLE file = ::CreateFileW(WindowsFilePath(output).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;  // missing, or Create says why it cannot be written
    const bool regular = IsRegularFile(file);
    ::CloseHandle(file);
    if (!regular) return output + " exists and is not a regular file; it is not replaced";
    return std::nullopt;
}

std::FILE* OpenGrowingFile(const std::string& path, std::string& error) {
    // The name itself, not what a link leads to; shared for reading, so the
    // file can be followed while it grows.
    const HANDLE file = ::CreateFileW(WindowsFilePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path + ": " + SystemText(::GetLastError());
        return nullptr;
    }
    if (!IsRegularFile(file) || !::SetEndOfFile(file)) {
        ::CloseHandle(file);
        error = path + " exists and is not a regular file; it is not replaced";
        return nullptr;
    }
    std::FILE* stream = StreamOwning(file);
    if (!stream) error = "cannot write " + path + ": cannot open a stream on it";
    return stream;
}

std::optional<OutputFile> OutputFile::Create(const std::string& output, std::string& error) {
    // Beside the output, so the rename cannot cross volumes; a name no other
    // run of this program or another one takes at the same time.
    const std::filesystem::path path(output);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(".");
        name += path.filename().string();
        name += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++);
        const std::string temp = (folder / name).string();
        const HANDLE file = ::CreateFileW(WindowsFilePath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_FILE_EXISTS) continue;
            error = "cannot write " + output + ": " + SystemText(failure);
            return std::nullopt;
        }
        std::FILE* stream = StreamOwning(file);
        if (!stream) {
            error = "cannot write " + output + ": cannot open a stream on the temporary file";
            ::DeleteFileW(WindowsFilePath(temp).c_str());
            return std::nullopt;
        }
        return OutputFile(stream, temp, output);
    }
    error = "cannot write " + output + ": no free temporary name beside it";
    return std::nullopt;
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!temp_.empty()) ::DeleteFileW(WindowsFilePath(temp_).c_str());
}

bool OutputFile::commit(std::string& error) {
    // A write that failed earlier (disk full) leaves its mark on the stream.
    const bool flushed = !std::ferror(stream_) && std::fflush(stream_) == 0;
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream_)));
    const bool synced = flushed && ::FlushFileBuffers(file);
    const DWORD syncError = ::GetLastError();
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!synced || !closed) {
        error = "cannot write " + output_ + ": " + (flushed ? SystemText(syncError) : std::string("the write failed"));
        return false;
    }
    // Replaces an existing output in one step, as rename(2) does (the C
    // library's rename refuses an existing target on Windows).
    if (!::MoveFileExW(WindowsFilePath(temp_).c_str(), WindowsFilePath(output_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot write " + output_ + ": " + SystemText(::GetLastError());
        return false;
    }
    temp_.clear();
    return true;
}

}  // namespace tavrin
