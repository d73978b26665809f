// SPDX-License-Identifier: MIT
#pragma once
// What the window remembers, kept in memory for a test to read and preset.

#include <map>
#include <optional>
#include <string>

#include "window/settings_store.h"

namespace tavrin::testing {

class MapSettingsStore final : public SettingsStore {
public:
    std::optional<std::string> value(const std::string& key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void setValue(const std::string& key, const std::string& text) override { values[key] = text; }
    std::map<std::string, std::string> values;
};

}  // namespace tavrin::testing
