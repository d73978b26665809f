// SPDX-License-Identifier: MIT
#pragma once
// Moving a file to a new name that must not exist yet: never over another
// file, so two processes moving files aside at once never lose one.

#include <filesystem>
#include <string>

namespace tavrin::history {

enum class MoveResult { Moved, NameTaken, Failed };
MoveResult MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

}  // namespace tavrin::history
