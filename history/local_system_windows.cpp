// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdlib>

#include "history/local_system.h"

namespace tavrin::history {
namespace {

// Takes names and the process id from Win32 and the environment, and builds the data and settings
// paths from two folder variables. Names pass through utf8, which converts twice: once to count
// the bytes, once to fill them in. An unset or empty folder variable gives an empty path, which is
// returned with nothing added.
std::string utf8(const wchar_t* text, int length) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::filesystem::path environmentFolder(const wchar_t* variable) {
    const wchar_t* value = _wgetenv(variable);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return "";
    // On success `length` is the count of characters without the terminator, so no zero byte
    // enters the string.
    return utf8(name, static_cast<int>(length));
}

std::string UserName() {
    const wchar_t* user = _wgetenv(L"USERNAME");
    return user ? utf8(user, static_cast<int>(wcslen(user))) : "";
}

std::int64_t ProcessId() { return GetCurrentProcessId(); }

bool ProcessAlive(std::int64_t pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // A process object can outlive its process while a handle to it is open, so opening it proves
    // nothing yet. It is signalled once the process ends, and a zero wait that times out means it
    // still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::filesystem::path DataFolder() {
    const std::filesystem::path base = environmentFolder(L"LOCALAPPDATA");
    return base.empty() ? base : base / "tavrin";
}

std::filesystem::path SettingsFile() {
    const std::filesystem::path base = environmentFolder(L"APPDATA");
    return base.empty() ? base : base / "tavrin" / "tavrin.ini";
}

}  // namespace tavrin::history
