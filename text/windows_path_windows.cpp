// SPDX-License-Identifier: MIT
#include "text/windows_path.h"

#include <windows.h>

namespace tavrin {
namespace {

// CreateDirectoryW stops 12 characters short of MAX_PATH (room for an 8.3
// name); files at MAX_PATH - 1. Below both, a path needs no extending.
constexpr std::size_t kShortEnough = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.rfind(start, 0) == 0; }

std::wstring WholePath(const std::wstring& path) {
    std::wstring whole(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
        if (length == 0) return {};
        if (length < whole.size()) {
            whole.resize(length);
            return whole;
        }
        whole.resize(length + 1);  // the current folder grew meanwhile
    }
}

}  // namespace

std::wstring WindowsFilePath(const std::wstring& path) {
    if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\") || StartsWith(path, L"\\??\\")) return path;
    const std::wstring whole = WholePath(path);
    if (whole.size() < kShortEnough) return path;
    if (StartsWith(whole, L"\\\\?\\") || StartsWith(whole, L"\\\\.\\")) return whole;
    if (StartsWith(whole, L"\\\\")) return L"\\\\?\\UNC\\" + whole.substr(2);
    if (whole.size() >= 3 && whole[1] == L':' && whole[2] == L'\\') return L"\\\\?\\" + whole;
    return path;  // nothing Windows could read whole: left for the call to refuse
}

std::wstring WindowsFilePath(const std::string& path) {
    const int size = static_cast<int>(path.size());
    const int length = ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
    return WindowsFilePath(wide);
}

}  // namespace tavrin
