// SPDX-License-Identifier: MIT
#pragma once
// The window's settings on Windows: a section of %APPDATA%\tavrin\tavrin.ini
// ([window] for what the window remembers, [station] for how the station
// works), through the system's profile functions. The
// program's manifest makes UTF-8 its code page, so the file is UTF-8.

#include <string>

#include "window/settings_store.h"

namespace tavrin {

class IniSettingsStore final : public SettingsStore {
public:
    // The file to keep the settings in (created on the first write).
    explicit IniSettingsStore(std::wstring file, std::wstring section = L"window");
    // %APPDATA%\tavrin\tavrin.ini, its folder made when missing; empty when
    // the system names no application-data folder.
    static std::wstring DefaultFile();

    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& text) override;
    const std::wstring& file() const { return file_; }

private:
    std::wstring file_;
    std::wstring section_;
};

}  // namespace tavrin
