// SPDX-License-Identifier: MIT
#pragma once
// The options that say where a command's records go: `download` and `test`
// take all of them, `history` the file and the server.

#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

#include "history/history_settings.h"

namespace tavrin::cli {

struct HistoryOptions {
    std::string tag;
    std::string station;
    std::string file;
    std::string db;
    bool off = false;
};

// --tag, --station, --history FILE, --no-history, --history-db URL.
void AddRunHistoryOptions(CLI::App& command, HistoryOptions& options);
// --history FILE, --history-db URL.
void AddHistoryFileOptions(CLI::App& command, HistoryOptions& options);

// The options over TAVRIN_HISTORY_DB over the settings file over the defaults.
using history::HistoryChoice;
HistoryChoice ChooseHistory(const HistoryOptions& options);

}  // namespace tavrin::cli
