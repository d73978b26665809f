// SPDX-License-Identifier: MIT
#pragma once
// The journal beside a history file: records that could not be written into
// it, one line each, appended and flushed to the disk before the call
// returns. Appending and taking hold the journal's own lock, and an appender
// that finds the file it opened already taken starts a new one, so no line
// is lost between a writer and whoever merges.

#include <filesystem>
#include <functional>
#include <string>

namespace tavrin::history {

// Appends `lines` (each ending in '\n'); false with `error` when it cannot.
bool AppendToJournal(const std::filesystem::path& journal, const std::string& lines, std::string& error);

// Reads the whole journal under its lock and hands it to `use`; when `use`
// returns true the journal is removed before the lock goes. True with no
// call when there is no journal; false with `error` when it cannot be read.
bool TakeJournal(const std::filesystem::path& journal, const std::function<bool(const std::string&)>& use,
                 std::string& error);

}  // namespace tavrin::history
