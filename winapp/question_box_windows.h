// SPDX-License-Identifier: MIT
#pragma once
// A question whose buttons say what they do (the system's message box has
// only OK/Cancel, Yes/No): the text, a line under it, the button that acts
// (IDOK) and the safe one (IDCANCEL), which is the default, has the focus,
// and answers Esc and the frame's close. Dialog template IDD_QUESTION,
// centred on its owner, with the application's name as caption.

#include <windows.h>

#include <string>

namespace tavrin {

struct Question {
    std::string text;
    std::string detail;
    std::string act;
    std::string safe;
};

// True when the acting button was pressed.
bool AskQuestion(HWND owner, const Question& question);

}  // namespace tavrin
