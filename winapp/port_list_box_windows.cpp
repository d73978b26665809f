// SPDX-License-Identifier: MIT
#include "winapp/port_list_box_windows.h"

#include <commctrl.h>

#include "winapp/wide_text_windows.h"

#include <algorithm>

namespace tavrin {

namespace {

// Fills a combo box from the port model and maps its rows back to that model. Filling stores each
// label's model index as item data, and PortChoiceAt reads it back, so row order need not match
// model order. The selection is found through those indices, so it can be set only once the rows
// are filled. The wheel filter stands apart, as a subclass in front of the control's own
// procedure.
constexpr UINT_PTR kWheelSubclassId = 1002;

// The wheel reaches the combo box from its field (the focus) or straight.
LRESULT CALLBACK ClosedListWheel(HWND combo, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if ((message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) && !::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
        return 0;
    return ::DefSubclassProc(combo, message, wParam, lParam);
}

}  // namespace

void IgnoreWheelWhenClosed(HWND combo) { ::SetWindowSubclass(combo, ClosedListWheel, kWheelSubclassId, 0); }

void ShowPortChoices(HWND combo, const PortChoices& choices) {
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int widest = 0;
    HDC dc = ::GetDC(combo);
    const HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(combo, WM_GETFONT, 0, 0)));
    for (std::size_t i = 0; i < choices.items().size(); ++i) {
        const std::wstring label = Wide(choices.items()[i].label);
        const LRESULT added = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        // In a sorted box the row returned can differ from i: after COM3, adding COM1 as model
        // item 1 gives row 0, which must carry 1. A failed add returns a negative value and gets
        // no index.
        if (added >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(added), static_cast<LPARAM>(i));
        SIZE size{};
        if (::GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size)) {
            widest = std::max(widest, static_cast<int>(size.cx));
        }
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(combo, dc);
    // The field is far narrower than a label with its adapter's name: the
    // drop-down is made wide enough to show each whole.
    const int margins = 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL) + 8;
    ::SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + margins), 0);
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(combo, nullptr, TRUE);
    ShowPortSelection(combo, choices);
}

void ShowPortSelection(HWND combo, const PortChoices& choices) {
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // With no selection in the model no row matches, and the -1 sent after the loop leaves the
        // field without a current item.
        if (choices.selected() && PortChoiceAt(combo, i) == choices.selected()) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

std::optional<std::size_t> PortChoiceAt(HWND combo, int comboIndex) {
    if (comboIndex < 0) return std::nullopt;
    const LRESULT data = ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(comboIndex), 0);
    // Stored indices start at 0, so CB_ERR, which is -1, cannot be mistaken for one.
    if (data == CB_ERR) return std::nullopt;
    return static_cast<std::size_t>(data);
}

}  // namespace tavrin
