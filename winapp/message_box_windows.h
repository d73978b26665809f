// SPDX-License-Identifier: MIT
#pragma once
// The window's modal message box: the program's fixed text, the reason under
// it when there is one, the application's name as caption.

#include <windows.h>

#include <string>

#include "window/window_view.h"

namespace tavrin {

MessageAnswer ShowMessageBox(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail);

// Closes the questions (message boxes with a Cancel button) that `owner` has
// open, as answered Cancel.
void CloseOpenQuestions(HWND owner);

}  // namespace tavrin
