// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from Explorer onto the window (WM_DROPFILES). The window
// loads one image: a drop of several files, or of a folder, is refused.

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace tavrin {

// The one file `drop` carries, its path in UTF-8; nullopt when it carries
// several, none, or a folder. Does not release `drop`.
std::optional<std::string> SingleDroppedFile(HDROP drop);

}  // namespace tavrin
