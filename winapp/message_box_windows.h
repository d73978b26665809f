// SPDX-License-Identifier: MIT
#pragma once
// The window's modal message box: the program's fixed text, the reason under
// it when there is one, the application's name as caption.

#include <windows.h>

#include <string>

#include "window/window_view.h"

namespace tavrin {

MessageAnswer ShowMessageBox(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail);

// Closes the questions (boxes with a Cancel or No button, the question with
// buttons of its own) that `owner` has open, as answered by the safe one.
void CloseOpenQuestions(HWND owner);

}  // namespace tavrin
