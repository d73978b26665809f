// SPDX-License-Identifier: MIT
#pragma once
// What goes into the journal beside a history file when the file cannot be
// written as a process ends: one JSON line a record, its start (`begin`) or
// the whole record with how it ended (`end`). Text that is not UTF-8 is kept
// as its bytes in hex, so the file gets back exactly what the run wrote.

#include <filesystem>
#include <optional>
#include <string>

#include "history/run_record.h"

namespace tavrin::history {

struct JournalEntry {
    RunRecord record;           // as begun
    std::optional<EndFields> end;  // none: only the start
    std::string endedAt;
};

// "FILE.journal" beside the history file.
std::filesystem::path JournalFile(const std::filesystem::path& historyFile);

// One line, ending in '\n'.
std::string JournalLine(const JournalEntry& entry);
// Nullopt for a line that is not one (e.g. cut short by a crash).
std::optional<JournalEntry> ParseJournalLine(const std::string& line);

}  // namespace tavrin::history
