// SPDX-License-Identifier: MIT
#include "winapp/main_dialog_windows.h"

#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tavrin_version.h"
#include "text/shown_text.h"
#include "window/bar_mark_word.h"
#include "winapp/about_dialog_windows.h"
#include "winapp/dialog_folder_windows.h"
#include "winapp/control_tip_windows.h"
#include "winapp/dropped_file_windows.h"
#include "winapp/history_dialog_windows.h"
#include "winapp/message_box_windows.h"
#include "winapp/minimum_size_windows.h"
#include "winapp/path_box_windows.h"
#include "winapp/port_arrivals_windows.h"
#include "winapp/port_list_box_windows.h"
#include "winapp/program_font_windows.h"
#include "winapp/progress_bar_windows.h"
#include "winapp/resource.h"
#include "winapp/taskbar_progress_windows.h"
#include "winapp/wide_text_windows.h"
#include "winapp/window_place_windows.h"

namespace tavrin::win {

namespace {

// Something was posted for the window's thread to run.
constexpr UINT kRunPosted = WM_APP + 1;

// The most characters a path on Windows can have, and the room for it.
constexpr std::size_t kLongestPath = 32768;
// Before the folder the dialog starts in instead.
constexpr const char* kDialogFolderTooLong =
    "The file dialog cannot start in a folder whose path has 260 characters or more; it starts in ";

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// With a size of 0 LoadStringW hands back a pointer into the resource itself. That text has no
// closing NUL, so the returned length must bound the copy.
std::wstring LoadText(UINT id) {
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(Instance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

std::wstring WindowText(HWND window) {
    // One more than the length, for the NUL that GetWindowTextW writes; the second resize cuts the
    // string to what was really copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// FNERR_BUFFERTOOSMALL, for example, reads "The file dialog failed (0x3003): the chosen path is
// too long for it." A code without a known reason shows the number alone.
std::string DialogFailure(DWORD error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(error));
    const char* why = error == FNERR_BUFFERTOOSMALL     ? ": the chosen path is too long for it"
                      : error == FNERR_INVALIDFILENAME ? ": it did not take the file's name"
                                                       : "";
    return std::string("The file dialog failed (") + code + ")" + why + ".";
}

std::wstring ChooseImageFileWithDialog(HWND owner, const std::wstring& filter, const std::wstring& folder) {
    // The dialog reads this buffer as the name to propose, so it has to start with a NUL; the zero
    // fill sees to that.
    std::wstring file(kLongestPath, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // One image at a time: the window loads one.
    dialog.Flags = OFN_EXPLORER | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // The buffer keeps its full size; going through c_str() ends the result at the path's own NUL.
    if (::GetOpenFileNameW(&dialog)) return std::wstring(file.c_str());
    // Cancelled is no error; anything else is said where the operator looks.
    if (const DWORD error = ::CommDlgExtendedError())
        ::SetDlgItemTextW(owner, IDC_STATIC, Wide(DialogFailure(error)).c_str());
    return {};
}

void Beep() { ::MessageBeep(MB_ICONWARNING); }

std::vector<PortInfo> NoMachinePorts() { return {}; }

// RECT holds edges, ScreenRect a corner and a size: left 10 and right 110 become x 10 and width
// 100.
ScreenRect RectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

std::wstring UserHome() {
    // Asked for its length first: a profile folder may be longer than MAX_PATH.
    std::wstring home(::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0), L'\0');
    if (home.empty()) return {};
    // The first call counted the NUL, this one does not when the value fits, so success is a
    // length below the size. If the variable grew in between, the length is not below it and the
    // result is empty.
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", home.data(), static_cast<DWORD>(home.size()));
    home.resize(length < home.size() ? length : 0);
    return home;
}

}  // namespace

// Services left empty get the Windows defaults here, so the later calls need no check. `port` and
// `clock` have no default and are dereferenced below: the caller must set both.
CtavrinDlg::CtavrinDlg(DialogServices services) : m_services(std::move(services)) {
    if (!m_services.chooseImageFile) m_services.chooseImageFile = ChooseImageFileWithDialog;
    if (!m_services.showMessage) m_services.showMessage = ShowMessageBox;
    if (!m_services.listPorts) m_services.listPorts = NoMachinePorts;
    if (!m_services.beep) m_services.beep = Beep;
    m_hIcon = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    // Without records the controller is given a null pointer in their place.
    if (m_services.keepRecords) {
        // Called on the records' own thread; the warning shows on the
        // status line (and its tooltip) until a run's status.
        m_pRecords = MakeWindowRecords(kVersion, [this](const std::string& warning) {
            // Controls belong to the window's thread, so the warning is copied into a posted
            // change instead of being set from here.
            post([this, warning] { setStatusText(ShownText(warning)); });
        });
    }
    WindowView& view = *this;
    m_pController = std::make_unique<WindowController>(view, *m_services.port, *m_services.clock, m_pRecords.get(),
                                                       std::move(m_services.settings));
    if (m_services.station) m_pController->UseStation(std::move(*m_services.station));
}

CtavrinDlg::~CtavrinDlg() {
    // The controller stops a running download while every control is still there.
    m_pController->Shutdown();
    // The bar and the taskbar helper were made for this window and its controls, so they go before
    // it is destroyed. The bold font goes after, since the bar's word uses it until then.
    m_pProgress.reset();
    m_pTaskbar.reset();
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    if (m_hBoldFont) ::DeleteObject(m_hBoldFont);
    if (m_hIcon) ::DestroyIcon(m_hIcon);
    if (m_hSmallIcon) ::DestroyIcon(m_hSmallIcon);
}

bool CtavrinDlg::Create() {
    // The dialog template can only create its progress bar once that class is registered.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // WM_INITDIALOG is sent before this call returns, so by then m_hWnd is set and the controller
    // has started. `this` travels as the message's lParam.
    return ::CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

// Create may have been called beforehand; a dialog that cannot be made gives -1. The loop ends
// once Close sets m_bClosed, or on WM_QUIT. The window is then hidden, not destroyed: the
// destructor does that, after the controller's shutdown.
int CtavrinDlg::DoModal() {
    if (!m_hWnd && !Create()) return -1;
    ::ShowWindow(m_hWnd, SW_SHOW);
    MSG msg;
    while (!m_bClosed && ::GetMessageW(&msg, nullptr, 0, 0) > 0) HandleMessage(msg);
    ::ShowWindow(m_hWnd, SW_HIDE);
    return m_nResult;
}

void CtavrinDlg::HandleMessage(MSG& msg) {
    // Messages for other windows of this thread, such as a tooltip, skip the key handling below
    // and are dispatched as they are.
    const bool ours = m_hWnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
    if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        OnSysCommand(IDM_ABOUTBOX);
        return;
    }
    // Esc closes nothing here (the dialog keys would make it Quit's
    // command): a second Esc after a box would end the program. A control
    // that wants Esc, the port list's open drop-down, still gets it.
    if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE &&
        !(::SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) &
          (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)))
        return;
    // IsDialogMessageW translates and dispatches what it takes, so going on would deliver the
    // message twice.
    if (ours && ::IsDialogMessageW(m_hWnd, &msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

// The object's address arrives with WM_INITDIALOG and is kept in DWLP_USER. Messages sent earlier,
// WM_SETFONT for one, find null there and get the default handling.
INT_PTR CALLBACK CtavrinDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CtavrinDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        // Set before OnInitDialog, whose work with the controls goes through this handle.
        self->m_hWnd = window;
        self->OnInitDialog();
        return FALSE;  // the controller has set the focus
    }
    auto* self = reinterpret_cast<CtavrinDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CtavrinDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A registered message has its number only at run time, so it cannot be a case label. Until it
    // is registered the member is 0, which is also WM_NULL, the message Close posts; hence the
    // second test.
    if (message == m_nTaskbarButtonCreated && m_nTaskbarButtonCreated != 0) {
        m_pTaskbar = std::make_unique<TaskbarProgress>(m_hWnd);
        // The new button knows nothing of what went before; the mirror holds the last state and
        // gives it back.
        ShowOnTaskbar(m_taskbarMirror.shown());
        return TRUE;
    }
    switch (message) {
        case kRunPosted:
            RunPosted();
            return TRUE;
        case WM_COMMAND:
            // BN_CLICKED is 0, the same as the high word of the commands the dialog keys make, so
            // Enter's IDOK passes here as well as real clicks.
            if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
            if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_PORT) OnPortPicked();
            // Setting the field from code raises EN_CHANGE too; the flag lets just the operator's
            // edits reach the controller.
            if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == IDC_SERIAL && !m_bSettingSerial)
                m_pController->OnSerialEdited();
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_DEVICECHANGE:
            if (PortsMayHaveChanged(wParam, lParam)) m_pController->OnPortsChanged(m_services.listPorts());
            return TRUE;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND for itself, so they are masked
            // off: 0x0023 still counts as IDM_HISTORY, 0x0020.
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX || (wParam & 0xFFF0) == IDM_HISTORY) {
                OnSysCommand(static_cast<UINT>(wParam));
                return TRUE;
            }
            // FALSE leaves moving, sizing, closing and the rest to the default handling.
            return FALSE;
        case WM_CLOSE:
            Close(IDCANCEL);
            return TRUE;
        case WM_CONTEXTMENU:
            ShowContextMenu(lParam);
            return TRUE;
        case WM_PAINT:
            // Only the minimised window draws itself, with its icon; otherwise the dialog's own
            // painting is left to do its work.
            if (!::IsIconic(m_hWnd)) return FALSE;
            OnPaint();
            return TRUE;
        case WM_QUERYDRAGICON:
            // One of the few messages whose answer a dialog procedure returns directly;
            // WM_CTLCOLORSTATIC above is another.
            return reinterpret_cast<INT_PTR>(m_hIcon);
        case WM_GETMINMAXINFO: {
            // The frame may grow, never shrink below its layout: every control stays in view.
            std::vector<ScreenRect> laidOut;
            // The places recorded at the start are the limit, not the present ones; otherwise each
            // enlargement would become the new minimum.
            for (const LaidOut& control : m_layout) laidOut.push_back(control.place);
            LimitToLayout(m_hWnd, laidOut, *reinterpret_cast<MINMAXINFO*>(lParam));
            return TRUE;
        }
        case WM_SIZE:
            // A minimised window has no useful client size, and laying out for it would pull the
            // controls over each other.
            if (wParam != SIZE_MINIMIZED) GrowLayout();
            return FALSE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

void CtavrinDlg::OnCommand(int id) {
    switch (id) {
        case IDC_OPEN: OnBnClickedOpen(); break;
        case IDC_DOWNLOAD: OnBnClickedDownload(); break;
        case IDC_TEST: OnBnClickedTest(); break;
        case IDOK:  // Enter off the push buttons: not a way to close
            // In the Serial field it is the controller's (a scanner's CR).
            if (::GetFocus() == Item(IDC_SERIAL)) m_pController->OnSerialEntered();
            break;
        case IDCANCEL:  // Quit (Esc never reaches here)
            Close(id);
            break;
        default: break;
    }
}

// The helpers, the remembered layout and the taskbar object are all made before the controller
// starts, because Start may call back into the view at once. Keep Start last.
void CtavrinDlg::OnInitDialog() {
    if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        const std::wstring about = LoadText(IDS_ABOUTBOX);
        if (!about.empty()) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
        AppendHistoryMenuItem(menu);
    }
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    m_pProgress = std::make_unique<ProgressBar>(Item(IDC_PROGRESS), [this] { m_pController->OnCountdownTick(); });
    m_pPathBox = std::make_unique<PathBox>(m_hWnd, Item(IDC_IMAGE_PATH));
    m_pStatusTip = std::make_unique<ControlTip>(m_hWnd, Item(IDC_STATIC));
    LOGFONTW bold{};
    // GetObjectW returns the structure's size only when it could read the font. If it can't, the
    // bar's word keeps the dialog's usual font.
    if (const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        font && ::GetObjectW(font, sizeof bold, &bold) == sizeof bold) {
        bold.lfWeight = FW_BOLD;
        m_hBoldFont = ::CreateFontIndirectW(&bold);
        if (m_hBoldFont) ::SendMessageW(Item(IDC_BAR_WORD), WM_SETFONT, reinterpret_cast<WPARAM>(m_hBoldFont), FALSE);
    }
    // Taken while the window still has the template's size; a saved place applied later by
    // placeWindow then counts as growth from it.
    RememberLayout();
    IgnoreWheelWhenClosed(Item(IDC_PORT));
    // Before the button exists the calls do nothing; its "made" message
    // shows the state again.
    m_nTaskbarButtonCreated = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    m_pTaskbar = std::make_unique<TaskbarProgress>(m_hWnd);
    ::DragAcceptFiles(m_hWnd, TRUE);
    m_pController->Start(m_services.listPorts());
}

void CtavrinDlg::RememberLayout() {
    const std::pair<int, WindowPart> parts[] = {
        {IDC_PORT, WindowPart::PortList},
        {IDC_PRODUCT, WindowPart::Product},
        {IDC_IMAGE_PATH, WindowPart::ImagePath},
        {IDC_OPEN, WindowPart::Open},
        {IDC_SERIAL_LABEL, WindowPart::SerialLabel},
        {IDC_SERIAL, WindowPart::Serial},
        {IDC_IMAGE_IDENTITY, WindowPart::ImageIdentity},
        {IDC_PROGRESS, WindowPart::Bar},
        {IDC_BAR_WORD, WindowPart::BarWord},
        {IDC_VERDICT_HEADING, WindowPart::VerdictHeading},
        {IDC_STATIC, WindowPart::Status},
        {IDC_VERDICT, WindowPart::Verdict},
        {IDC_DOWNLOAD, WindowPart::Download},
        {IDC_TEST, WindowPart::Test},
        {IDCANCEL, WindowPart::Quit},
    };
    // Window rectangles come in screen coordinates. MapWindowPoints turns the two corners into
    // client ones, which is what DeferWindowPos expects for child windows.
    for (const auto& [id, part] : parts) {
        RECT r{};
        ::GetWindowRect(Item(id), &r);
        ::MapWindowPoints(HWND_DESKTOP, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        m_layout.push_back({id, part, RectOf(r)});
    }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_layoutClient = {client.right, client.bottom};
}

void CtavrinDlg::GrowLayout() {
    // WM_SIZE can arrive before RememberLayout has run; there is nothing to place then.
    if (m_layout.empty()) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Measured from the first size, not the last one, so repeated resizing adds up no rounding. A
    // client area of 400 by 300 now at 460 by 320 gives 60 and 20, and going back gives 0 and 0.
    const ScreenSize extra{client.right - m_layoutClient.width, client.bottom - m_layoutClient.height};
    const HDWP moves = ::BeginDeferWindowPos(static_cast<int>(m_layout.size()));
    // Each DeferWindowPos may return a different handle, which the next call must use. Null means
    // the batch is lost: no further move is added and it is not ended.
    HDWP pending = moves;
    for (const LaidOut& control : m_layout) {
        const ScreenRect place = GrownPlace(control.part, control.place, extra);
        // The combo box's height is its drop-down list's too: only its place and width change.
        const bool keepHeight = control.id == IDC_PORT;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (keepHeight ? SWP_NOSIZE : 0);
        if (keepHeight) {
            if (pending) pending = ::DeferWindowPos(pending, Item(control.id), nullptr, place.x, place.y, 0, 0, flags);
        } else if (pending) {
            pending = ::DeferWindowPos(pending, Item(control.id), nullptr, place.x, place.y, place.width, place.height,
                                       flags);
        }
    }
    if (pending) ::EndDeferWindowPos(pending);
    // The wrapped status line and the bar's text are drawn again at their new sizes.
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CtavrinDlg::OnPortPicked() {
    // A combo box cannot grey out the console: the controller refuses it
    // and the model's choice shows again.
    const HWND list = Item(IDC_PORT);
    m_pController->OnPortPicked(PortChoiceAt(list, static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0))));
}

// The text counts as typed when no list item is selected, or when it differs from the selected
// item. With "COM3" selected and "COM7" in the field, the result is "COM7", typed.
PortField CtavrinDlg::portField() {
    const HWND list = Item(IDC_PORT);
    const std::wstring text = WindowText(list);
    const LRESULT current = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    bool typed = current == CB_ERR;
    if (!typed) {
        const LRESULT length = ::SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(current), 0);
        std::wstring item(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
        const LRESULT got =
            ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(item.data()));
        item.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        typed = item != text;
    }
    return {Utf8(text), typed};
}

void CtavrinDlg::showPorts(const PortChoices& ports) { ShowPortChoices(Item(IDC_PORT), ports); }

void CtavrinDlg::setPortFieldText(const std::string& text) { ::SetWindowTextW(Item(IDC_PORT), Wide(text).c_str()); }

void CtavrinDlg::placeWindow(const std::optional<WindowPlace>& place) { PlaceAtStart(m_hWnd, place); }

std::optional<WindowPlace> CtavrinDlg::windowPlace() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!::GetWindowPlacement(m_hWnd, &placement)) return std::nullopt;
    // rcNormalPosition is the restored frame even while the window is maximised or minimised, so
    // the size to return to is kept apart from the maximised state.
    return WindowPlace{RectOf(placement.rcNormalPosition), placement.showCmd == SW_SHOWMAXIMIZED};
}

// The system menu, the context menu and F1 all end here. From the system menu `id` may still carry
// the low four bits, so they are cleared before comparing.
void CtavrinDlg::OnSysCommand(UINT id) {
    if ((id & ~0xFu) == IDM_ABOUTBOX) ShowAboutBox(m_hWnd);
    ShowHistoryIfChosen(m_hWnd, id);
}

void CtavrinDlg::ShowContextMenu(LPARAM where) {
    // The frame has no system-menu box: the About entry is here and on F1.
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, LoadText(IDS_ABOUTBOX).c_str());
    AppendHistoryMenuItem(menu);
    // Screen coordinates left of or above the primary monitor are negative, so each half is read
    // as signed: 0xFFF6 is -10, not 65526.
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the window's corner
        RECT frame;
        ::GetWindowRect(m_hWnd, &frame);
        at = {frame.left, frame.top};
    }
    // TPM_RETURNCMD makes the call return the chosen entry, and no WM_COMMAND is sent. 0 means the
    // menu was dismissed.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (chosen) OnSysCommand(chosen);
}

void CtavrinDlg::OnPaint() {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The icon is centred in the client area, the added 1 rounding an odd gap up: 37 pixels for a
    // 32-pixel icon leave 3 before it.
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}

void CtavrinDlg::Close(int result) {
    // The controller may refuse, and then nothing changes and the window stays open.
    if (!m_pController->OnClose()) return;
    m_bClosed = true;
    m_nResult = result;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop that waits for the close
}

void CtavrinDlg::OnDropFiles(HDROP drop) {
    // The names are copied out first, since DragFinish frees the memory behind `drop`.
    const std::vector<std::string> files = DroppedFiles(drop);
    ::DragFinish(drop);
    if (!files.empty()) m_pController->OnFilesDropped(files);
}

// There is no taskbar object before OnInitDialog. The mirror is updated by the callers regardless,
// so the state is not lost.
void CtavrinDlg::ShowOnTaskbar(const TaskbarShown& shown) {
    if (m_pTaskbar) m_pTaskbar->show(shown);
}

// May be called from another thread. The queue carries the change and the message is only a
// wake-up, so one message can run several changes and a later one may find none.
void CtavrinDlg::post(std::function<void()> change) {
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(change));
    }
    // Before the window exists the first message after it runs them.
    if (m_hWnd) ::PostMessageW(m_hWnd, kRunPosted, 0, 0);
}

void CtavrinDlg::RunPosted() {
    // One at a time: a change may show a box, whose loop runs the next ones
    // in their order.
    for (;;) {
        std::function<void()> change;
        {
            std::lock_guard lock(m_postedMutex);
            if (m_posted.empty()) return;
            // Taken out under the lock but run after it is released: a change may post another or
            // open a box that runs this method again, and either would block on a lock still held.
            change = std::move(m_posted.front());
            m_posted.pop_front();
        }
        change();
    }
}

void CtavrinDlg::enableControl(Control control, bool enabled) {
    int id = IDC_DOWNLOAD;
    switch (control) {
        case Control::Download: id = IDC_DOWNLOAD; break;
        case Control::Quit: id = IDCANCEL; break;
        case Control::PortList: id = IDC_PORT; break;
        case Control::Open: id = IDC_OPEN; break;
        case Control::Test: id = IDC_TEST; break;
        case Control::Serial: id = IDC_SERIAL; break;
    }
    ::EnableWindow(Item(id), enabled);
}

void CtavrinDlg::setStatusText(const std::string& text) {
    const std::wstring shown = Wide(text);
    ShowText(IDC_STATIC, shown);
    // What two lines cannot hold is read in the tooltip.
    if (m_pStatusTip) m_pStatusTip->setText(shown);
}

void CtavrinDlg::ShowText(int id, const std::wstring& text) {
    const HWND control = Item(id);
    const HFONT usual = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    // Chosen from the window's own font each time, not from the control's present one, so a font
    // picked for an earlier text is not the starting point for the next.
    const HFONT font = FontThatDraws(text, usual);
    if (reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)) != font)
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowTextW(control, text.c_str());
}

void CtavrinDlg::setDownloadText(const std::string& text) {
    ::SetWindowTextW(Item(IDC_DOWNLOAD), Wide(text).c_str());
}

void CtavrinDlg::showImage(const std::string& path, const std::string& product) {
    if (m_pPathBox) m_pPathBox->show(path);
    ::SetWindowTextW(Item(IDC_PRODUCT), Wide(product).c_str());
}

void CtavrinDlg::showImageIdentity(const std::string& text) {
    ::SetWindowTextW(Item(IDC_IMAGE_IDENTITY), Wide(text).c_str());
}

void CtavrinDlg::showVerdict(const UnitVerdict& verdict) {
    const HWND heading = Item(IDC_VERDICT_HEADING);
    ::SetWindowTextW(heading, Wide(verdict.heading).c_str());
    ::ShowWindow(heading, verdict.heading.empty() ? SW_HIDE : SW_SHOWNA);
    ShowText(IDC_VERDICT, Wide(verdict.line));
    m_bVerdictGreyed = verdict.greyed;
    // The grey is applied when a control paints, through ColourStatic, so all three lines are
    // redrawn even if their text stayed the same.
    for (const int id : {IDC_VERDICT_HEADING, IDC_STATIC, IDC_VERDICT}) ::InvalidateRect(Item(id), nullptr, TRUE);
}

INT_PTR CtavrinDlg::ColourStatic(HDC dc, HWND control) {
    const int id = ::GetDlgCtrlID(control);
    const bool verdictLine = id == IDC_VERDICT_HEADING || id == IDC_STATIC || id == IDC_VERDICT;
    if (!m_bVerdictGreyed || !verdictLine) return FALSE;  // the dialog's own colours
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_3DFACE));
    // The brush fills behind the text in the same colour as SetBkColor. It belongs to the system
    // and must not be deleted.
    return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_3DFACE));
}

std::string CtavrinDlg::serialField() { return Utf8(WindowText(Item(IDC_SERIAL))); }

void CtavrinDlg::setSerialText(const std::string& text) {
    // SetWindowTextW sends EN_CHANGE before it returns, so the flag needs to stand only around
    // that one call.
    m_bSettingSerial = true;
    ::SetWindowTextW(Item(IDC_SERIAL), Wide(text).c_str());
    m_bSettingSerial = false;
}

MessageAnswer CtavrinDlg::showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) {
    return m_services.showMessage(m_hWnd, text, buttons, detail);
}

void CtavrinDlg::closeOpenQuestions() { CloseOpenQuestions(m_hWnd); }

std::string CtavrinDlg::chooseImageFile(const std::string& folder) {
    // The classic "text|patterns|...|" form; the dialog takes NUL in place of '|'.
    std::wstring filter = LoadText(IDS_IMAGE_FILTER);
    // A filter "Name|*.ext|" becomes "Name", NUL, "*.ext", NUL. The NUL added below makes the
    // double one that ends the list.
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    const DialogFolder start = FolderTheDialogTakes(Wide(folder));
    if (start.shortened)
        setStatusText(std::string(kDialogFolderTooLong) + (start.folder.empty() ? "one of its own" : ShownText(Utf8(start.folder))) + ".");
    const std::wstring chosen = m_services.chooseImageFile(m_hWnd, filter, start.folder);
    // Cancelled and failed choices both come back empty, and are passed on as an empty path.
    if (chosen.empty()) return {};
    std::wstring full(kLongestPath, L'\0');
    const DWORD length = ::GetFullPathNameW(chosen.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A length of 0 means failure, and one not below the buffer's size means the path did not fit.
    // In both cases the chosen path is returned as it came.
    return Utf8(length > 0 && length < full.size() ? full.substr(0, length) : chosen);
}

std::string CtavrinDlg::homeFolder() { return Utf8(UserHome()); }

// WM_NEXTDLGCTL, unlike a bare SetFocus, also lets the dialog move its default-button border. TRUE
// says that wParam is a window handle. A control not named in the chain falls to Download.
void CtavrinDlg::focusControl(Control control) {
    const int id = control == Control::Quit       ? IDCANCEL
                   : control == Control::Open     ? IDC_OPEN
                   : control == Control::Test     ? IDC_TEST
                   : control == Control::Serial   ? IDC_SERIAL
                   : control == Control::PortList ? IDC_PORT
                                                  : IDC_DOWNLOAD;
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

void CtavrinDlg::beep() { m_services.beep(); }

void CtavrinDlg::drawProgressBar(int range, int position) {
    if (m_pProgress) m_pProgress->draw(range, position);
    // The mirror joins range, position, mark and countdown, which arrive in separate calls, into
    // the one state the taskbar button shows.
    ShowOnTaskbar(m_taskbarMirror.bar(range, position));
}

void CtavrinDlg::drawProgressText(bool visible, const std::string& text) {
    if (m_pProgress) m_pProgress->setText(visible, text);
}

void CtavrinDlg::markProgressBar(BarMark mark) {
    if (m_pProgress) m_pProgress->mark(mark);
    ::SetWindowTextW(Item(IDC_BAR_WORD), Wide(BarMarkWord(mark)).c_str());
    ShowOnTaskbar(m_taskbarMirror.mark(mark));
}

void CtavrinDlg::runCountdown(bool on) {
    // While the countdown runs, the bar's ticks reach the controller through the callback given to
    // it in OnInitDialog.
    if (m_pProgress) m_pProgress->runCountdown(on);
    ShowOnTaskbar(m_taskbarMirror.running(on));
}

}  // namespace tavrin::win
