// SPDX-License-Identifier: MIT
#include "image/regular_file.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "text/long_name.h"
#include "text/windows_path.h"

namespace tavrin {
namespace {

// FILETIME counts 100 ns steps from 1601; identities count nanoseconds from 1970.
constexpr std::int64_t kFiletimeOfEpoch = 116'444'736'000'000'000;

std::int64_t Nanoseconds(std::int64_t filetime) { return (filetime - kFiletimeOfEpoch) * 100; }
std::int64_t Nanoseconds(const FILETIME& t) {
    return Nanoseconds(static_cast<std::int64_t>((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime));
}

enum class Kind { Regular, NotRegular, Unknown };

// Volume and file index tell a file put in the old one's place; the change
// time, which no program can set, tells a rewrite whose write time was put back.
Kind IdentityOf(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandle(file, &info)) return ::GetFileType(file) == FILE_TYPE_DISK ? Kind::Unknown : Kind::NotRegular;
    if (::GetFileType(file) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return Kind::NotRegular;
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return Kind::Unknown;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modifiedNs = Nanoseconds(info.ftLastWriteTime);
    identity.changedNs = Nanoseconds(basic.ChangeTime.QuadPart);
    return Kind::Regular;
}

// Others may go on reading, writing, renaming and deleting the file while it
// is open here, as on POSIX: a change shows in its identity.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why `path` did not open: a name no file system takes before the system's words.
std::string CannotOpen(const std::string& path, DWORD error) {
    if (const std::optional<LongName> name = FirstLongName(path, NameUnits::Utf16, true))
        return "cannot open it: " + LongNameReason(*name, NameUnits::Utf16);
    return "cannot open it: " + std::system_category().message(static_cast<int>(error));
}

}  // namespace

std::optional<RegularFile> RegularFile::Open(const std::string& path, std::string& why, Failure* failure) {
    const std::wstring name = WindowsFilePath(path);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Windows will not open a folder for reading; POSIX opens it and finds it no file.
        if (IsDirectory(name)) {
            why = "not a regular file";
            if (failure) *failure = Failure::NotRegular;
        } else {
            why = CannotOpen(path, error);
            if (failure) *failure = Failure::CannotOpen;
        }
        return std::nullopt;
    }
    FileIdentity identity;
    const Kind kind = IdentityOf(file, identity);
    if (kind != Kind::Regular) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        why = kind == Kind::NotRegular ? "not a regular file"
                                        : "cannot open it: " + std::system_category().message(static_cast<int>(error));
        if (failure) *failure = kind == Kind::NotRegular ? Failure::NotRegular : Failure::CannotOpen;
        return std::nullopt;
    }
    return RegularFile(reinterpret_cast<Native>(file), identity);
}

RegularFile::~RegularFile() {
    if (native_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(native_));
}

RegularFile::RegularFile(RegularFile&& other) noexcept : native_(other.native_), identity_(other.identity_) {
    other.native_ = -1;
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count, std::string* error) const {
    std::size_t done = 0;
    while (done < count) {
        // The offset goes with each read, so reads from several threads do not
        // disturb each other.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(native_), out + done, want, &got, &at)) {
            // Reading at or past the end is no failure: it just gives nothing.
            const DWORD failure = ::GetLastError();
            if (error && failure != ERROR_HANDLE_EOF) *error = std::system_category().message(static_cast<int>(failure));
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    // No read access is asked for: only the file's information is.
    const HANDLE file = ::CreateFileW(WindowsFilePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    FileIdentity identity;
    const Kind kind = IdentityOf(file, identity);
    ::CloseHandle(file);
    if (kind != Kind::Regular) return std::nullopt;
    return identity;
}

}  // namespace tavrin
