// SPDX-License-Identifier: MIT
#include <windows.h>

#include "history/move_aside.h"
#include "history/windows_error_text.h"

namespace tavrin::history {

MoveResult MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING an existing name is never replaced.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return MoveResult::Moved;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return MoveResult::NameTaken;
    error = WindowsErrorText(code);
    return MoveResult::Failed;
}

}  // namespace tavrin::history
