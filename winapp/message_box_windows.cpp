// SPDX-License-Identifier: MIT
#include "winapp/message_box_windows.h"

#include "window/window_texts.h"
#include "winapp/question_box_windows.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

BOOL CALLBACK CancelQuestion(HWND window, LPARAM owner) {
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    HWND cancel = ::GetDlgItem(window, IDCANCEL);
    int safe = IDCANCEL;
    if (!cancel) {
        cancel = ::GetDlgItem(window, IDNO);
        safe = IDNO;
    }
    if (::GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) && std::wstring(className) == L"#32770" &&
        cancel && ::IsWindowVisible(window))
        ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(safe, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return TRUE;
}

}  // namespace

MessageAnswer ShowMessageBox(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail) {
    // The system's box has no buttons that say "Stop" and "Keep going".
    if (buttons == MessageButtons::StopOrKeepGoing)
        return AskQuestion(owner, {text, detail, text::kStopButton, text::kKeepGoingButton}) ? MessageAnswer::Ok
                                                                                              : MessageAnswer::Cancel;
    const std::string shown = detail.empty() ? text : text + "\n\n" + detail;
    // A question's safe answer (Cancel, No) is the second button: the default.
    const UINT style = buttons == MessageButtons::Ok         ? MB_OK
                       : buttons == MessageButtons::OkCancel ? MB_OKCANCEL | MB_DEFBUTTON2
                                                             : MB_YESNO | MB_DEFBUTTON2;
    const int answer = ::MessageBoxW(owner, Wide(shown).c_str(), L"tavrin", style);
    return answer == IDOK || answer == IDYES ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CloseOpenQuestions(HWND owner) {
    ::EnumThreadWindows(::GetWindowThreadProcessId(owner, nullptr), CancelQuestion, reinterpret_cast<LPARAM>(owner));
}

}  // namespace tavrin
