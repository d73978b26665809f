// SPDX-License-Identifier: MIT
#include "winapp/ini_settings_store_windows.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>

#include "winapp/wide_text_windows.h"

namespace tavrin {
namespace {

// What a missing key reads as: no value the program writes starts with U+0001.
constexpr const wchar_t* kMissing = L"\x01";

}  // namespace

IniSettingsStore::IniSettingsStore(std::wstring file, std::wstring section)
    : file_(std::move(file)), section_(std::move(section)) {}

std::wstring IniSettingsStore::DefaultFile() {
    PWSTR appData = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData) != S_OK) {
        ::CoTaskMemFree(appData);
        return {};
    }
    const std::wstring folder = std::wstring(appData) + L"\\tavrin";
    ::CoTaskMemFree(appData);
    ::CreateDirectoryW(folder.c_str(), nullptr);  // already there is as good
    return folder + L"\\tavrin.ini";
}

std::optional<std::string> IniSettingsStore::value(const std::string& key) const {
    const std::wstring name = Wide(key);
    std::wstring text(256, L'\0');
    for (;;) {
        const DWORD length = ::GetPrivateProfileStringW(section_.c_str(), name.c_str(), kMissing, text.data(),
                                                        static_cast<DWORD>(text.size()), file_.c_str());
        // size - 1: the value was cut to fit; try again with room for it.
        if (length + 1 < text.size()) {
            text.resize(length);
            break;
        }
        text.resize(text.size() * 2);
    }
    if (text == kMissing) return std::nullopt;
    return Utf8(text);
}

void IniSettingsStore::setValue(const std::string& key, const std::string& text) {
    ::WritePrivateProfileStringW(section_.c_str(), Wide(key).c_str(), Wide(text).c_str(), file_.c_str());
}

}  // namespace tavrin
