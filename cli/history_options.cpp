// SPDX-License-Identifier: MIT
#include "cli/history_options.h"

#include "history/free_text.h"

namespace tavrin::cli {

// Registers the command-line options that decide where run records go and resolves them into a
// HistoryChoice. A command that records runs calls AddRunHistoryOptions, which includes the file
// and server options; `history` adds just those two. Both bind to the caller's HistoryOptions by
// reference, so that object must live until parsing is done, and ChooseHistory is meaningful only
// afterwards.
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
    // One validator serves both free-text options, so an overlong tag or station is rejected at
    // parsing, before a run starts.
    const CLI::Validator bounded([](const std::string& text) { return history::FreeTextTooLong(text); },
                                 "TEXT (at most " + std::to_string(history::kFreeTextMaxBytes) + " bytes)");
    command.add_option("--tag", options.tag, "Free text kept with the run's record (a scanned serial number ...)")
        ->check(bounded);
    command.add_option("--station", options.station,
                       "Station name kept with the record (default: the settings' [history] station, else the host name)")
        ->check(bounded);
    AddHistoryFileOptions(command, options);
    command.add_flag("--no-history", options.off, "Keep no record of this run");
}

HistoryChoice ChooseHistory(const HistoryOptions& options) {
    // The tag is not passed on: it describes a run and plays no part in choosing the destination.
    return history::ChooseHistory({.file = options.file, .station = options.station, .db = options.db, .off = options.off});
}

}  // namespace tavrin::cli
