// SPDX-License-Identifier: MIT
#include "winapp/question_box_windows.h"

#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

// Asks a two-button question in a modal dialog. AskQuestion passes the question's address as the
// dialog's creation parameter, QuestionProc fills in the texts on WM_INITDIALOG and places the
// box, and the button pressed ends the dialog with its own identifier, which AskQuestion turns
// into a bool. Without an owner, or when a rectangle cannot be read, CentreOnOwner leaves the box
// where it is.
void CentreOnOwner(HWND dialog) {
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    RECT frame, over;
    if (!owner || !::GetWindowRect(dialog, &frame) || !::GetWindowRect(owner, &over)) return;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(dialog, nullptr, over.left + (over.right - over.left - width) / 2,
                   over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto& question = *reinterpret_cast<const Question*>(lParam);
            ::SetDlgItemTextW(dialog, IDC_QUESTION_TEXT, Wide(question.text).c_str());
            ::SetDlgItemTextW(dialog, IDC_QUESTION_DETAIL, Wide(question.detail).c_str());
            ::SetDlgItemTextW(dialog, IDOK, Wide(question.act).c_str());
            ::SetDlgItemTextW(dialog, IDCANCEL, Wide(question.safe).c_str());
            CentreOnOwner(dialog);
            // The focus on the safe button, so that a stray Enter or Space
            // presses it, never the one that acts.
            ::SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
            ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDCANCEL)), TRUE);
            // FALSE keeps the focus set just above; TRUE would let the dialog manager give it to
            // the control it picked itself.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

bool AskQuestion(HWND owner, const Question& question) {
    // The call returns only once the dialog has ended, so the pointer to `question` stays valid
    // throughout. A dialog that could not be created returns 0 or -1, which counts as not agreed.
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_QUESTION), owner, QuestionProc,
                             reinterpret_cast<LPARAM>(&question)) == IDOK;
}

}  // namespace tavrin
