// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from Explorer onto the window (WM_DROPFILES): their paths,
// for the window's controller to judge (one image at a time).

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace tavrin {

// The paths `drop` carries, in UTF-8. Does not release `drop`.
std::vector<std::string> DroppedFiles(HDROP drop);

}  // namespace tavrin
