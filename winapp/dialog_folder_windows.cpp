// SPDX-License-Identifier: MIT
#include "winapp/dialog_folder_windows.h"

#include <windows.h>

namespace tavrin::win {

DialogFolder FolderTheDialogTakes(const std::wstring& folder) {
    DialogFolder taken{folder, false};
    while (taken.folder.size() >= MAX_PATH) {
        taken.shortened = true;
        const std::size_t parent = taken.folder.find_last_of(L"\\/");
        taken.folder.resize(parent == std::wstring::npos ? 0 : parent);
    }
    // "C:" alone is the current folder on C:, not its root.
    if (taken.shortened && taken.folder.size() == 2 && taken.folder[1] == L':') taken.folder += L'\\';
    return taken;
}

}  // namespace tavrin::win
