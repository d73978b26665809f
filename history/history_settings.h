// SPDX-License-Identifier: MIT
#pragma once
// The [history] section of the settings file the window and the command line
// share (an INI file, as Qt's QSettings writes it): `station`, `enabled`
// (true/false) and `db` (a libpq connection string).

#include <cstdlib>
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

// What a front end was told (options; empty for the window).
struct HistoryRequest {
    std::string file;
    std::string station;
    std::string db;
    bool off = false;
};

// Where a front end's records go: the request over TAVRIN_HISTORY_DB over the
// settings file over the defaults.
struct HistoryChoice {
    bool enabled = true;
    std::filesystem::path file;  // empty (with enabled) when no home is known
    std::string station;         // empty: the host name
    std::string db;              // empty: no server
};
HistoryChoice ChooseHistory(const HistoryRequest& request);

}  // namespace tavrin::history
