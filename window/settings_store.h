// SPDX-License-Identifier: MIT
#pragma once
// Where the window keeps what it remembers between runs: the [window]
// section of the program's settings file (Linux: ~/.config/tavrin/tavrin.conf
// through Qt; Windows: %APPDATA%\tavrin\tavrin.ini). The other sections of
// that file belong to other parts of the program and are left alone.

#include <optional>
#include <string>

namespace tavrin {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The text stored under `key` (UTF-8); nullopt when none is.
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const std::string& text) = 0;
};

}  // namespace tavrin
