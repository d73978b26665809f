// SPDX-License-Identifier: MIT
#pragma once
// The [history] section of the settings file the window and the command line
// share (an INI file, as Qt's QSettings writes it): `station`, `enabled`
// (true/false) and `db` (a libpq connection string).

#include <filesystem>
#include <optional>
#include <string>

namespace tavrin::history {

struct HistorySettings {
    std::string station;
    std::optional<bool> enabled;
    std::string db;
};

// A missing or unreadable file reads as no settings.
HistorySettings ReadHistorySettings(const std::filesystem::path& file);

}  // namespace tavrin::history
