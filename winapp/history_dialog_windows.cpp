// SPDX-License-Identifier: MIT
#include "winapp/history_dialog_windows.h"

#include <commctrl.h>
#include <commdlg.h>

#include <fstream>
#include <string>
#include <vector>

#include "history/record_csv.h"
#include "window/history_rows.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {
namespace {

constexpr int kExportId = 1001;
constexpr int kCloseId = IDCANCEL;
constexpr int kListId = 1002;
constexpr const wchar_t* kClassName = L"tavrinHistoryWindow";

struct HistoryState {
    HistoryRows rows;
    HWND list = nullptr;
    HWND exportButton = nullptr;
    HWND closeButton = nullptr;
};

void fillList(HistoryState& state) {
    const std::vector<std::string>& names = state.rows.columns;
    for (std::size_t c = 0; c < names.size(); ++c) {
        std::wstring title = Wide(names[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 110;
        column.pszText = title.data();
        ::SendMessageW(state.list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    for (std::size_t r = 0; r < state.rows.cells.size(); ++r) {
        for (std::size_t c = 0; c < state.rows.cells[r].size(); ++c) {
            std::wstring text = Wide(state.rows.cells[r][c]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = text.data();
            ::SendMessageW(state.list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                           reinterpret_cast<LPARAM>(&item));
        }
    }
}

void layOut(HWND window, HistoryState& state) {
    RECT client;
    ::GetClientRect(window, &client);
    const int margin = 8, buttonW = 110, buttonH = 26;
    const int bottom = client.bottom - margin - buttonH;
    ::MoveWindow(state.list, margin, margin, client.right - 2 * margin, bottom - 2 * margin, TRUE);
    ::MoveWindow(state.exportButton, client.right - 2 * (margin + buttonW), bottom, buttonW, buttonH, TRUE);
    ::MoveWindow(state.closeButton, client.right - margin - buttonW, bottom, buttonW, buttonH, TRUE);
}

void exportCsv(HWND window, const HistoryState& state) {
    wchar_t path[MAX_PATH] = L"history.csv";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = L"CSV files (*.csv)\0*.csv\0All files\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!::GetSaveFileNameW(&dialog)) return;
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << history::RecordsCsv(state.rows.records);
    if (!out.flush()) ::MessageBoxW(window, L"The file cannot be written.", L"Export CSV", MB_OK | MB_ICONWARNING);
}

LRESULT CALLBACK historyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<HistoryState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE: {
            state = static_cast<HistoryState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            const HINSTANCE instance = ::GetModuleHandleW(nullptr);
            state->list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 0, 0, 0,
                                            window, reinterpret_cast<HMENU>(kListId), instance, nullptr);
            ::SendMessageW(state->list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
            state->exportButton = ::CreateWindowExW(0, L"BUTTON", L"Export CSV...", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                                    0, 0, 0, 0, window, reinterpret_cast<HMENU>(kExportId), instance, nullptr);
            state->closeButton = ::CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                                   0, 0, 0, 0, window, reinterpret_cast<HMENU>(kCloseId), instance, nullptr);
            const auto font = reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT));
            for (HWND control : {state->list, state->exportButton, state->closeButton}) ::SendMessageW(control, WM_SETFONT, font, TRUE);
            fillList(*state);
            if (!state->rows.note.empty()) ::SetWindowTextW(window, (L"History \u2014 " + Wide(state->rows.note)).c_str());
            layOut(window, *state);
            return 0;
        }
        case WM_SIZE:
            if (state) layOut(window, *state);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kExportId) exportCsv(window, *state);
            if (LOWORD(wParam) == kCloseId) ::DestroyWindow(window);
            return 0;
        case WM_CLOSE:
            ::DestroyWindow(window);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void AppendHistoryMenuItem(HMENU menu) { ::AppendMenuW(menu, MF_STRING, IDM_HISTORY, L"&History..."); }

bool ShowHistoryIfChosen(HWND owner, UINT command) {
    if ((command & ~0xFu) != IDM_HISTORY) return false;
    ShowHistoryWindow(owner);
    return true;
}

void ShowHistoryWindow(HWND owner, const std::filesystem::path& file) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    static const ATOM registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = historyProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass);
    }();
    if (!registered) return;
    HistoryState state{ReadHistoryRows(file)};
    const HWND window = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, L"History",
                                          WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 900, 420,
                                          owner, nullptr, instance, &state);
    if (!window) return;
    // Modal: the main window waits, as it does for the About box, from
    // before the records show.
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(window, SW_SHOW);
    MSG message;
    while (::IsWindow(window) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(window, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
}

}  // namespace tavrin
