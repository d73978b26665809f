// SPDX-License-Identifier: MIT
#pragma once
// Where a history file's locks live: "FILE.locks/" beside it, one
// "run-ID" a run, held by the process that runs it from the start of its
// record until the end is written; "aside" while a damaged file is moved.

#include <filesystem>
#include <string>

#include "history/lock_file.h"

namespace tavrin::history {

std::filesystem::path LockFolder(const std::filesystem::path& historyFile);
// Empty for an id that is no plain record id (it could name another file).
std::filesystem::path RunLockFile(const std::filesystem::path& historyFile, const std::string& id);
// What the run's lock says; Unknown when it has none.
LockState RunLockState(const std::filesystem::path& historyFile, const std::string& id);
// Whether a run's lock is left by a process that is gone.
bool AnyRunLockLeft(const std::filesystem::path& historyFile);

}  // namespace tavrin::history
