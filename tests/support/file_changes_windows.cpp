// SPDX-License-Identifier: MIT
#include <windows.h>

#include "support/file_changes.h"

namespace tavrin::testimage {
namespace {

// FILETIME counts 100 ns steps from 1601.
constexpr std::int64_t kFiletimeOfEpoch = 116'444'736'000'000'000;

// Reads and sets modification times through a short-lived handle, converting between FILETIME
// steps and nanoseconds since 1970. Sharing reads, writes and deletion lets others keep using the
// file meanwhile.
HANDLE OpenForTimes(const std::string& path, DWORD access) {
    return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::int64_t ModificationTimeNs(const std::string& path) {
    const HANDLE file = OpenForTimes(path, FILE_READ_ATTRIBUTES);
    FILETIME written{};
    const bool ok = file != INVALID_HANDLE_VALUE && ::GetFileTime(file, nullptr, nullptr, &written);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!ok) return 0;
    const std::int64_t ticks = std::int64_t((std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    // One step past the epoch gives 100 ns.
    return (ticks - kFiletimeOfEpoch) * 100;
}

bool SetModificationTimeNs(const std::string& path, std::int64_t ns) {
    const HANDLE file = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The division drops what a FILETIME cannot hold: 250 ns becomes 2 steps and reads back as 200
    // ns.
    const std::uint64_t ticks = std::uint64_t(ns / 100 + kFiletimeOfEpoch);
    const FILETIME written{DWORD(ticks), DWORD(ticks >> 32)};
    // The null pointers leave the creation and access times unchanged.
    const bool ok = ::SetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
    return ok;
}

// Fails when something already exists at the path.
bool MakeNonRegularFile(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr); }

}  // namespace tavrin::testimage
