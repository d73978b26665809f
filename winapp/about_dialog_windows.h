// SPDX-License-Identifier: MIT
#pragma once
// The About box, template 100, shown modally over `owner`.

#include <windows.h>

namespace tavrin {

void ShowAboutBox(HWND owner);

}  // namespace tavrin
