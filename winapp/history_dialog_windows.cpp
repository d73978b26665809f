// SPDX-License-Identifier: MIT
#include "winapp/history_dialog_windows.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "history/record_csv.h"
#include "window/history_controller.h"
#include "window/history_rows.h"
#include "window/history_view.h"
#include "winapp/centred_windows.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {
namespace {

// Shows run records in a modal window with filters, a sortable list, a detail box and CSV export.
// ShowHistoryWindow reads the rows, creates the window and pumps messages until it is gone;
// historyProc finds the HistoryWindow through the window's user data and forwards messages to it.
// User input goes from there to the HistoryController, which draws back through the HistoryView
// overrides. The controls must exist before the controller starts, and the HistoryWindow must
// outlive its window.
constexpr int kCloseId = IDCANCEL;
constexpr const wchar_t* kClassName = L"tavrinHistoryWindow";

// The word says the outcome; the colour only repeats it.
COLORREF ToneColour(OutcomeTone tone) {
    // Neutral leaves the switch and takes the system's text colour, so it follows the user's
    // colour scheme.
    switch (tone) {
        case OutcomeTone::Good: return RGB(0x1b, 0x7a, 0x1b);
        case OutcomeTone::Bad: return RGB(0xb0, 0x00, 0x20);
        case OutcomeTone::Stopped: return RGB(0x9a, 0x5b, 0x00);
        case OutcomeTone::Neutral: break;
    }
    return ::GetSysColor(COLOR_WINDOWTEXT);
}

// An edit box breaks lines at CR LF only.
std::wstring EditText(const std::string& text) {
    std::wstring wide;
    // "a\nb" becomes "a\r\nb": the CR goes in just before each LF, and everything else is copied
    // as it is.
    for (wchar_t c : Wide(text)) {
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    return wide;
}

std::wstring TextOf(HWND control) {
    // The extra character is room for the terminator, which GetWindowTextW writes but does not
    // count: "AB12" needs a buffer of 5 and is cut back to 4. An empty control gives an empty
    // string.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::filesystem::path DocumentsFolder() {
    // Starts null so that CoTaskMemFree can run whether or not the folder was found; on failure
    // the result is an empty path.
    PWSTR documents = nullptr;
    std::filesystem::path folder;
    if (::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents) == S_OK) folder = documents;
    ::CoTaskMemFree(documents);
    return folder;
}

class HistoryWindow final : public HistoryView {
public:
    // The rows wait here until create() hands them to the controller.
    explicit HistoryWindow(HistoryRows rows) : rows_(std::move(rows)) {}

    void create(HWND window) {
        window_ = window;
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        // Children start at zero size, since layOut gives them their places. For a child window
        // the menu argument carries the control's id, which WM_COMMAND and WM_NOTIFY report back.
        auto make = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
            return ::CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        };
        // SS_NOPREFIX shows an '&' in the note as itself instead of underlining the next letter.
        note_ = make(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kHistoryNoteId);
        // Creation order is the tab order, and a label's Alt key moves to the next control that
        // takes the focus. Each label must therefore be made just before its own field.
        serialLabel_ = make(0, L"STATIC", L"&Serial:", SS_LEFT, -1);
        serial_ = make(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, kHistorySerialId);
        outcomeLabel_ = make(0, L"STATIC", L"&Outcome:", SS_LEFT, -1);
        outcome_ = make(0, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kHistoryOutcomeId);
        dayLabel_ = make(0, L"STATIC", L"&Day:", SS_LEFT, -1);
        day_ = make(0, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kHistoryDayId);
        list_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"Records",
                     WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, kHistoryListId);
        ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        detail_ = make(WS_EX_CLIENTEDGE, L"EDIT", L"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kHistoryDetailId);
        export_ = make(0, L"BUTTON", L"&Export CSV...", WS_TABSTOP, kHistoryExportId);
        close_ = make(0, L"BUTTON", L"Close", WS_TABSTOP | BS_DEFPUSHBUTTON, kCloseId);
        const auto font = reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT));
        for (HWND control :
             {note_, serialLabel_, serial_, outcomeLabel_, outcome_, dayLabel_, day_, list_, detail_, export_, close_})
            ::SendMessageW(control, WM_SETFONT, font, TRUE);
        // The columns must be in the list before showLines fills cells and marks the sorted
        // header.
        const auto& titles = HistoryColumnTitles();
        for (std::size_t c = 0; c < titles.size(); ++c) {
            // pszText is not const, so the title needs a writable string that lives through the
            // message.
            std::wstring title = Wide(titles[c]);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = c == kTimeColumn ? 130 : c == kOutcomeColumn || c == kProductColumn ? 150 : 90;
            column.pszText = title.data();
            ::SendMessageW(list_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
        }
        // Comes after the controls are made, because the view overrides send messages to them.
        // rows_ is moved from here and must not be read again.
        controller_ = std::make_unique<HistoryController>(*this, std::move(rows_));
        controller_->Start();
        // Comes after Start because layOut reads hasNote_, which showNote sets without moving
        // anything.
        layOut();
    }

    void layOut() {
        RECT client;
        ::GetClientRect(window_, &client);
        const int margin = 8, rowH = 22, buttonW = 110, buttonH = 26, detailH = 120;
        int y = margin;
        const int width = client.right - 2 * margin;
        // A note takes two rows and half a margin, so the filter row starts at 8 + 44 + 4 = 56
        // instead of 8.
        if (hasNote_) {
            ::MoveWindow(note_, margin, y, width, 2 * rowH, TRUE);
            y += 2 * rowH + margin / 2;
        }
        int x = margin;
        // Places controls from left to right, 6 pixels apart. Labels sit 4 pixels lower so that
        // their text lines up with the text in the fields.
        auto place = [&](HWND control, int w, int h) {
            ::MoveWindow(control, x,
                         y + (control == serialLabel_ || control == outcomeLabel_ || control == dayLabel_ ? 4 : 0), w,
                         h, TRUE);
            x += w + 6;
        };
        place(serialLabel_, 40, rowH);
        place(serial_, 160, rowH);
        place(outcomeLabel_, 55, rowH);
        // A combo box's height includes its dropped-down list, so 200 is not the height of the
        // closed box.
        place(outcome_, 170, 200);
        place(dayLabel_, 30, rowH);
        // The day box takes what is left of the row, within 60 to 110. Here x is 493: a client
        // width of 600 leaves 600 - 8 - 493 = 99, 900 is capped at 110, and 500 gives -1, raised
        // to 60.
        place(day_, std::clamp<int>(client.right - margin - x, 60, 110), 200);
        y += rowH + margin;
        // Buttons and detail box are placed up from the bottom, and the list gets the rest, but at
        // least 40. With a client height of 500 and no note, the buttons are at 466, the detail
        // box at 338, and the list runs from 38 for 338 - 8 - 38 = 292.
        const int buttonsY = client.bottom - margin - buttonH;
        const int detailY = buttonsY - margin - detailH;
        ::MoveWindow(list_, margin, y, width, std::max(detailY - margin - y, 40), TRUE);
        ::MoveWindow(detail_, margin, detailY, width, detailH, TRUE);
        ::MoveWindow(export_, client.right - 2 * (margin + buttonW), buttonsY, buttonW, buttonH, TRUE);
        ::MoveWindow(close_, client.right - margin - buttonW, buttonsY, buttonW, buttonH, TRUE);
    }

    void showNote(const std::string& note) override {
        // layOut reads this flag to decide whether to leave room for the note.
        hasNote_ = !note.empty();
        ::SetWindowTextW(note_, Wide(note).c_str());
        ::ShowWindow(note_, note.empty() ? SW_HIDE : SW_SHOW);
    }

    void showFilterChoices(const std::vector<std::string>& outcomes, const std::vector<std::string>& days) override {
        // Both boxes are unsorted, so an item's index is its place in the vector; onCommand passes
        // that index to the controller. CB_SETCURSEL sends no CBN_SELCHANGE, so picking the first
        // item here does not call the controller back.
        for (auto [box, choices] : {std::pair{outcome_, &outcomes}, std::pair{day_, &days}}) {
            ::SendMessageW(box, CB_RESETCONTENT, 0, 0);
            for (const std::string& choice : *choices)
                ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(choice).c_str()));
            ::SendMessageW(box, CB_SETCURSEL, 0, 0);
        }
    }

    void showLines(const std::vector<HistoryLine>& lines, HistoryColumn sortColumn, bool ascending,
                   std::optional<std::size_t> selected) override {
        // Deleting rows and setting the selection make the list send LVN_ITEMCHANGED. onNotify
        // ignores those while this is set; otherwise a redraw would reach the controller as if the
        // user had changed the selection.
        drawing_ = true;
        ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
        // Holds one tone per row, in row order, because the custom drawing looks them up by row
        // number.
        tones_.clear();
        for (std::size_t r = 0; r < lines.size(); ++r) {
            tones_.push_back(lines[r].tone);
            for (std::size_t c = 0; c < kHistoryColumnCount; ++c) {
                std::wstring text = Wide(lines[r].cells[c]);
                LVITEMW item{};
                item.mask = LVIF_TEXT;
                item.iItem = static_cast<int>(r);
                item.iSubItem = static_cast<int>(c);
                // Column 0 must go first: inserting it creates the row, and the other columns then
                // set text in that row. Inserting takes the row from iItem, setting text takes it
                // from wParam.
                item.pszText = text.data();
                ::SendMessageW(list_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                               reinterpret_cast<LPARAM>(&item));
            }
        }
        if (selected) {
            LVITEMW state{};
            // Only the bits in stateMask change. Focus moves with the selection, so the arrow keys
            // go on from the selected row.
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list_, LVM_SETITEMSTATE, *selected, reinterpret_cast<LPARAM>(&state));
            ::SendMessageW(list_, LVM_ENSUREVISIBLE, *selected, FALSE);
        }
        const HWND header = reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
        for (std::size_t c = 0; c < kHistoryColumnCount; ++c) {
            HDITEMW item{};
            // The format is read first so that the arrow bits change and the column's other format
            // bits, such as its alignment, stay. Each header is visited, which clears the arrow
            // from the column sorted before.
            item.mask = HDI_FORMAT;
            ::SendMessageW(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&item));
            item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
            if (c == sortColumn) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
            ::SendMessageW(header, HDM_SETITEMW, c, reinterpret_cast<LPARAM>(&item));
        }
        ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list_, nullptr, TRUE);
        drawing_ = false;
    }

    void showDetail(const std::string& detail) override { ::SetWindowTextW(detail_, EditText(detail).c_str()); }

    void onCommand(int id, int code) {
        if (id == kHistorySerialId && code == EN_CHANGE) controller_->OnSerialFilter(Utf8(TextOf(serial_)));
        // The notification code is checked too, because a combo box also sends WM_COMMAND when it
        // opens, closes or gains the focus.
        if (code == CBN_SELCHANGE && (id == kHistoryOutcomeId || id == kHistoryDayId)) {
            const LRESULT choice = ::SendMessageW(id == kHistoryOutcomeId ? outcome_ : day_, CB_GETCURSEL, 0, 0);
            // No selection counts as the first choice, since CB_ERR is -1 and would turn into a
            // huge index.
            const std::size_t index = choice == CB_ERR ? 0 : static_cast<std::size_t>(choice);
            if (id == kHistoryOutcomeId) {
                controller_->OnOutcomeFilter(index);
            } else {
                controller_->OnDayFilter(index);
            }
        }
        if (id == kHistoryExportId) exportCsv();
    }

    // A list view's notifications: a header click, a selection, the outcome's colour.
    LRESULT onNotify(const NMHDR& header) {
        if (header.idFrom != static_cast<UINT_PTR>(kHistoryListId)) return 0;
        if (header.code == LVN_COLUMNCLICK) {
            controller_->OnColumnClicked(
                static_cast<std::size_t>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem));
        } else if (header.code == LVN_ITEMCHANGED && !drawing_) {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // Focus changes arrive here as well, so only a flip of the selected bit counts. With
            // focused = 1 and selected = 2, going from 0 to 3 flips both and passes; going from 2
            // to 3 flips only the focus and is ignored.
            if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) {
                // The list is asked for its present selection because one notification tells of
                // one row only. It answers -1 when nothing is selected, which becomes nullopt.
                const LRESULT line = ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
                controller_->OnSelected(line < 0 ? std::nullopt : std::optional<std::size_t>(std::size_t(line)));
            }
        } else if (header.code == NM_CUSTOMDRAW) {
            // The list reads the colour back from this same structure, so it must be written in
            // place, not in a copy.
            auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            switch (draw.nmcd.dwDrawStage) {
                // Each stage has to ask for the next: the whole list asks for its items, and each
                // item for its cells. Without both answers the cell stage below never comes.
                case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
                case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
                case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
                    const std::size_t line = draw.nmcd.dwItemSpec;
                    // Other columns get the normal colour explicitly, because a colour set for one
                    // cell carries over to the cells drawn after it. The bounds check covers a
                    // paint that comes while tones_ has fewer entries than the list has rows.
                    draw.clrText = draw.iSubItem == kOutcomeColumn && line < tones_.size()
                                       ? ToneColour(tones_[line])
                                       : ::GetSysColor(COLOR_WINDOWTEXT);
                    // Tells the list that the drawing attributes have changed.
                    return CDRF_NEWFONT;
                }
                default: return CDRF_DODEFAULT;
            }
        }
        return 0;
    }

private:
    void exportCsv() {
        // The dialog writes the chosen path into this buffer, so it is sized for long paths, not
        // for MAX_PATH.
        std::vector<wchar_t> path(32768, L'\0');
        const std::wstring proposal = ExportProposal(DocumentsFolder()).wstring();
        // At most 32767 characters are copied, so the last one stays null and ends the string.
        std::copy(proposal.begin(), proposal.begin() + std::min(proposal.size(), path.size() - 1), path.begin());
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window_;
        // The filter is a run of null-ended pairs closed by one more null, which the literal's own
        // terminator supplies.
        dialog.lpstrFilter = L"CSV files (*.csv)\0*.csv\0All files\0*.*\0";
        dialog.lpstrFile = path.data();
        dialog.nMaxFile = static_cast<DWORD>(path.size());
        dialog.lpstrDefExt = L"csv";
        dialog.lpstrTitle = L"Export CSV";
        // Asks before replacing a file, requires an existing folder, and keeps the process's
        // current folder from moving with the user's browsing.
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        // Cancelling ends the export with nothing written and no message.
        if (!::GetSaveFileNameW(&dialog)) return;
        const std::filesystem::path file(path.data());
        const std::vector<history::RunRecord> records = controller_->ShownRecords();
        // Binary mode keeps the line ends just as RecordsCsv made them.
        std::ofstream out(file, std::ios::binary);
        out << history::RecordsCsv(records);
        // A failed open or write leaves the stream in a failed state, so this one test after the
        // flush covers both. Flushing first brings out errors in data that was still buffered.
        const bool written = static_cast<bool>(out.flush());
        const std::string said = written ? ExportDoneText(records.size(), file) : ExportFailedText(file);
        ::MessageBoxW(window_, Wide(said).c_str(), L"Export CSV",
                      MB_OK | (written ? MB_ICONINFORMATION : MB_ICONWARNING));
    }

    HistoryRows rows_;
    std::unique_ptr<HistoryController> controller_;
    HWND window_ = nullptr;
    HWND note_ = nullptr, serialLabel_ = nullptr, serial_ = nullptr, outcomeLabel_ = nullptr, outcome_ = nullptr;
    HWND dayLabel_ = nullptr, day_ = nullptr, list_ = nullptr, detail_ = nullptr, export_ = nullptr, close_ = nullptr;
    std::vector<OutcomeTone> tones_;  // of the lines shown, for their colour
    bool hasNote_ = false;
    bool drawing_ = false;  // the list's own notifications while the controller redraws it
};

LRESULT CALLBACK historyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_CREATE stores it. Windows sends some messages before that, so the cases that
    // use it check it first.
    auto* state = reinterpret_cast<HistoryWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE:
            // This is the &state that ShowHistoryWindow passed to CreateWindowExW. It is stored
            // before create() runs, because making the controls can already send messages here.
            state = static_cast<HistoryWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            state->create(window);
            return 0;
        case WM_SIZE:
            if (state) state->layOut();
            return 0;
        case WM_NOTIFY: return state ? state->onNotify(*reinterpret_cast<const NMHDR*>(lParam)) : 0;
        case WM_COMMAND:
            // The Close button's id is IDCANCEL, which IsDialogMessageW also sends for Esc, so
            // both end here. Destroying the window is what ends the loop in ShowHistoryWindow.
            if (LOWORD(wParam) == kCloseId) {
                ::DestroyWindow(window);
            } else if (state) {
                state->onCommand(LOWORD(wParam), HIWORD(wParam));
            }
            return 0;
        case WM_CLOSE: ::DestroyWindow(window); return 0;
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void AppendHistoryMenuItem(HMENU menu) { ::AppendMenuW(menu, MF_STRING, IDM_HISTORY, L"&History..."); }

bool ShowHistoryIfChosen(HWND owner, UINT command) {
    // The low four bits are ignored because Windows uses them itself in system menu commands.
    // IDM_HISTORY must therefore have those bits clear, or no command could match it.
    if ((command & ~0xFu) != IDM_HISTORY) return false;
    ShowHistoryWindow(owner);
    return true;
}

void ShowHistoryWindow(HWND owner, const std::filesystem::path& file) {
    // Registers the list view's window class, which create() needs when it makes the list.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Registered once per process, on the first call, since registering the same class name again
    // would fail. The result is kept, so a failure also holds for later calls.
    static const ATOM registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = historyProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour index plus one stands for a brush in a window class.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass);
    }();
    if (!registered) return;
    // As large as a station's screen allows.
    RECT work{0, 0, 1024, 768};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A 1024 by 768 work area gives 921 and 691, capped at 900 and 560; an 800 by 600 one gives
    // 720 by 540. The first size also serves if the work area cannot be read.
    const int width = std::min<int>(900, (work.right - work.left) * 9 / 10);
    const int height = std::min<int>(560, (work.bottom - work.top) * 9 / 10);
    // The window keeps a pointer to this local object, so it must stay in scope until the window
    // is destroyed.
    HistoryWindow state(ReadHistoryRows(file));
    // WM_CREATE runs inside this call, so the controls are filled when it returns. The window is
    // still hidden then and can be centred without a visible jump.
    const HWND window =
        ::CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, L"History", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, width, height, owner, nullptr, instance, &state);
    if (!window) return;
    CentreOnOwner(window, owner);
    // Modal: the main window waits, as it does for the About box, from
    // before the records show.
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(window, SW_SHOW);
    MSG message;
    // IsWindow is tested first, so the loop ends as soon as the window is destroyed instead of
    // waiting for one more message. Messages for the thread's other windows are taken too, so the
    // disabled owner still repaints.
    while (::IsWindow(window) && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab, the Alt keys of the labels and Esc; a message it has used must not be
        // dispatched again.
        if (::IsDialogMessageW(window, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
}

}  // namespace tavrin
