// SPDX-License-Identifier: MIT
#include "cli/history_options.h"

#include <cstdlib>

#include "history/history_settings.h"
#include "history/local_system.h"

namespace tavrin::cli {

void AddHistoryFileOptions(CLI::App& command, HistoryOptions& options) {
    command.add_option("--history", options.file,
                       "History file (default: $XDG_DATA_HOME/tavrin/history.sqlite, on Windows "
                       "%LOCALAPPDATA%\\tavrin\\history.sqlite)");
    command.add_option("--history-db", options.db,
                       "Shared PostgreSQL server the records are forwarded to, as a libpq connection string "
                       "(default: $TAVRIN_HISTORY_DB, else the settings' [history] db); Linux only. "
                       "Passwords belong in ~/.pgpass, never here");
}

void AddRunHistoryOptions(CLI::App& command, HistoryOptions& options) {
    command.add_option("--tag", options.tag, "Free text kept with the run's record (a scanned serial number ...)");
    command.add_option("--station", options.station,
                       "Station name kept with the record (default: the settings' [history] station, else the host name)");
    AddHistoryFileOptions(command, options);
    command.add_flag("--no-history", options.off, "Keep no record of this run");
}

HistoryChoice ChooseHistory(const HistoryOptions& options) {
    const history::HistorySettings settings = history::ReadHistorySettings(history::SettingsFile());
    HistoryChoice choice;
    choice.enabled = !options.off && settings.enabled.value_or(true);
    // A file named on the command line is asked for: it wins over the setting.
    if (!options.file.empty()) {
        choice.enabled = !options.off;
        choice.file = options.file;
    } else if (const std::filesystem::path folder = history::DataFolder(); !folder.empty()) {
        choice.file = folder / "history.sqlite";
    }
    choice.station = options.station.empty() ? settings.station : options.station;
    choice.db = options.db;
    if (choice.db.empty()) {
        if (const char* fromEnvironment = std::getenv("TAVRIN_HISTORY_DB")) choice.db = fromEnvironment;
    }
    if (choice.db.empty()) choice.db = settings.db;
    return choice;
}

}  // namespace tavrin::cli
