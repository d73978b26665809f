// SPDX-License-Identifier: MIT
#pragma once
// The system's file dialog cannot start in a folder whose path has MAX_PATH
// (260) characters or more (wine's crashes the process): it starts in the
// nearest folder above that it can, and the status line says why.

#include <string>

namespace tavrin::win {

struct DialogFolder {
    std::wstring folder;  // empty: the dialog's own choice
    bool shortened = false;
};

DialogFolder FolderTheDialogTakes(const std::wstring& folder);

}  // namespace tavrin::win
