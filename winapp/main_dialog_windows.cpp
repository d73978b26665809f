#include "winapp/main_dialog_windows.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "engine/download_plan.h"
#include "engine/message_texts.h"
#include "winapp/about_dialog_windows.h"
#include "winapp/message_box_windows.h"
#include "winapp/progress_bar_windows.h"
#include "winapp/resource.h"
#include "winapp/serve_while_waiting_windows.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

// A window operation from another thread: lParam points to the change.
constexpr UINT kCallOnWindowThread = WM_APP + 1;
// Posted by the worker's thread when the engine has turned idle.
constexpr UINT kEngineIdle = WM_APP + 2;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

std::wstring LoadText(UINT id) {
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(Instance(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ChooseImageFileWithDialog(HWND owner, const std::wstring& filter) {
    wchar_t file[32768] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(std::size(file));
    // One image at a time: the window loads one.
    dialog.Flags = OFN_EXPLORER | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return ::GetOpenFileNameW(&dialog) ? std::wstring(file) : std::wstring();
}

void Beep() { ::MessageBeep(MB_ICONWARNING); }

std::vector<PortInfo> NoMachinePorts() { return {}; }

}  // namespace

CtavrinDlg::CtavrinDlg(DialogServices services) : m_services(std::move(services)) {
    if (!m_services.chooseImageFile) m_services.chooseImageFile = ChooseImageFileWithDialog;
    if (!m_services.showMessage) m_services.showMessage = ShowMessageBox;
    if (!m_services.listPorts) m_services.listPorts = NoMachinePorts;
    if (!m_services.beep) m_services.beep = Beep;
    m_hIcon = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    m_pEngine = std::make_unique<DownloadEngine>(*this, *m_services.port, *m_services.clock);
    // The worker's thread reports its end; the window turns idle on its own thread.
    m_pEngine->SetIdleListener([this] {
        if (m_hWnd) ::PostMessageW(m_hWnd, kEngineIdle, 0, 0);
    });
}

CtavrinDlg::~CtavrinDlg() {
    // The engine's threads may be waiting for this window: serve them while
    // the engine stops and joins them, before any control goes away.
    CallEngine([this] {
        if (m_pEngine->IsBusy()) m_pEngine->Cancel();
        m_pEngine.reset();
    });
    m_pProgress.reset();
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    if (m_hIcon) ::DestroyIcon(m_hIcon);
    if (m_hSmallIcon) ::DestroyIcon(m_hSmallIcon);
}

bool CtavrinDlg::Create() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    m_dwThread = ::GetCurrentThreadId();
    return ::CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

int CtavrinDlg::DoModal() {
    if (!m_hWnd && !Create()) return -1;
    ::ShowWindow(m_hWnd, SW_SHOW);
    MSG msg;
    while (!m_bClosed && ::GetMessageW(&msg, nullptr, 0, 0) > 0) HandleMessage(msg);
    ::ShowWindow(m_hWnd, SW_HIDE);
    return m_nResult;
}

void CtavrinDlg::HandleMessage(MSG& msg) {
    const bool ours = m_hWnd && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd));
    if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        OnSysCommand(IDM_ABOUTBOX);
        return;
    }
    if (ours && ::IsDialogMessageW(m_hWnd, &msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

INT_PTR CALLBACK CtavrinDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CtavrinDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        self->OnInitDialog();
        return TRUE;  // the focus goes to the first tab stop: Quit
    }
    auto* self = reinterpret_cast<CtavrinDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CtavrinDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kCallOnWindowThread:
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return TRUE;
        case kEngineIdle:
            CheckIdle();
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
                OnSysCommand(static_cast<UINT>(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            Close(IDCANCEL);
            return TRUE;
        case WM_CONTEXTMENU:
            ShowContextMenu(lParam);
            return TRUE;
        case WM_PAINT:
            if (!::IsIconic(m_hWnd)) return FALSE;
            OnPaint();
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_hIcon);
        case WM_GETMINMAXINFO: {
            // The frame may grow, never shrink below the template: every control stays in view.
            RECT area{0, 0, 295, 135};
            if (!m_hWnd || !::MapDialogRect(m_hWnd, &area)) return FALSE;
            ::AdjustWindowRectEx(&area, static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {area.right - area.left, area.bottom - area.top};
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void CtavrinDlg::OnCommand(int id) {
    switch (id) {
        case IDC_OPEN: OnBnClickedOpen(); break;
        case IDC_DOWNLOAD: OnBnClickedDownload(); break;
        case IDC_TEST: OnBnClickedTest(); break;
        case IDOK:      // Enter off the push buttons
        case IDCANCEL:  // Quit and Esc
            Close(id);
            break;
        default: break;
    }
}

bool CtavrinDlg::OnInitDialog() {
    if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        const std::wstring about = LoadText(IDS_ABOUTBOX);
        if (!about.empty()) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    m_pProgress = std::make_unique<ProgressBar>(Item(IDC_PROGRESS), *m_services.clock);
    FillPortList();
    return m_pEngine->Initialise();
}

void CtavrinDlg::FillPortList() {
    const HWND list = Item(IDC_PORT);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : PortListItems(m_services.listPorts()))
        ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
    ::SendMessageW(list, CB_SETCURSEL, 0, 0);
}

void CtavrinDlg::OnSysCommand(UINT id) {
    if ((id & ~0xFu) == IDM_ABOUTBOX) ShowAboutBox(m_hWnd);
}

void CtavrinDlg::ShowContextMenu(LPARAM where) {
    // The frame has no system-menu box: the About entry is here and on F1.
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, LoadText(IDS_ABOUTBOX).c_str());
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the window's corner
        RECT frame;
        ::GetWindowRect(m_hWnd, &frame);
        at = {frame.left, frame.top};
    }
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
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}

void CtavrinDlg::UpdateControls() {
    ::SetWindowTextW(Item(IDC_IMAGE_PATH), Wide(m_strImagePath).c_str());
    ::SetWindowTextW(Item(IDC_PRODUCT), Wide(m_strProduct).c_str());
}

void CtavrinDlg::OnBnClickedOpen() {
    // The running download reads its image afresh at every step.
    if (m_pEngine->IsBusy()) return;
    // The classic "text|patterns|...|" form; the dialog takes NUL in place of '|'.
    std::wstring filter = LoadText(IDS_IMAGE_FILTER);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    const std::wstring chosen = m_services.chooseImageFile(m_hWnd, filter);
    if (chosen.empty()) return;
    wchar_t full[32768];
    const DWORD length = ::GetFullPathNameW(chosen.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    const std::string path = Utf8(length > 0 && length < std::size(full) ? std::wstring(full, length) : chosen);
    const ImageLoad load = m_pEngine->LoadImageFile(path);
    switch (load.status) {
        case LoadStatus::Loaded:
            m_strImagePath = path;
            m_strProduct.assign(load.product.data(), load.product.size());
            m_bImageLoaded = true;
            ::EnableWindow(Item(IDC_DOWNLOAD), TRUE);
            UpdateControls();
            break;
        case LoadStatus::CannotOpen:
            // Nothing to tell: the previous image stays loaded and shown.
            break;
        case LoadStatus::ChecksumMismatch:
        case LoadStatus::Invalid:
            messageBox(text::kFileError, MessageButtons::Ok);
            break;
    }
}

void CtavrinDlg::OnBnClickedDownload() {
    if (m_pEngine->IsBusy()) {
        CallEngine([this] { m_pEngine->RequestCancel(); });
        CheckIdle();
        return;
    }
    const StateRecord& record = m_pEngine->record();
    const DownloadPlan plan = PlanDownload(record.m_header, record.m_bFamilyMatch);
    m_pProgress->beginStart(plan);
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = m_pEngine->StartDownload(); });
    if (result != StartResult::Started) {
        m_pProgress->undoStart();
    } else {
        m_pProgress->follow(plan, *m_pEngine);
        m_bDownloadRun = true;
        ::EnableWindow(Item(IDC_OPEN), FALSE);
        CheckIdle();
    }
}

void CtavrinDlg::OnBnClickedTest() {
    if (m_pEngine->IsBusy()) return;
    StartResult result = StartResult::Busy;
    CallEngine([this, &result] { result = m_pEngine->StartTest(); });
    if (result == StartResult::Started) CheckIdle();
}

std::string CtavrinDlg::progressText() const { return m_pProgress ? m_pProgress->text() : std::string(); }

void CtavrinDlg::CallEngine(const std::function<void()>& call) {
    const bool nested = m_bInEngineCall;
    m_bInEngineCall = true;
    RunWhileServingWindow(call);
    m_bInEngineCall = nested;
}

void CtavrinDlg::CheckIdle() {
    if (!m_pEngine || m_pEngine->IsBusy() || !m_hWnd) return;
    ShowIdle();
}

void CtavrinDlg::ShowIdle() {
    // However the worker ended (completion, Cancel, a failed reopen or write),
    // the window is idle once it is gone. A "STOP?" still open has nothing
    // left to stop: it goes, answered Cancel.
    CloseOpenQuestions(m_hWnd);
    const HWND download = Item(IDC_DOWNLOAD);
    ::SetWindowTextW(download, Wide(text::kDownloadCaption).c_str());
    ::EnableWindow(download, m_bImageLoaded);
    ::EnableWindow(Item(IDCANCEL), TRUE);
    ::EnableWindow(Item(IDC_PORT), TRUE);
    ::EnableWindow(Item(IDC_OPEN), TRUE);
    if (m_bDownloadRun) {
        // The Download button was disabled for a moment at the end and lost
        // the focus; it gets it back, so Enter starts the next download.
        m_bDownloadRun = false;
        m_pProgress->end(m_pEngine->Outcome() == DownloadOutcome::Complete);
        if (m_bImageLoaded) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(download), TRUE);
    }
}

bool CtavrinDlg::CloseRefused() const {
    // Closing ends the program while a worker still uses this window.
    return m_bInEngineCall || (m_pEngine && m_pEngine->IsBusy());
}

void CtavrinDlg::Close(int result) {
    if (CloseRefused()) {
        m_services.beep();
        return;
    }
    m_bClosed = true;
    m_nResult = result;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop that waits for the close
}

void CtavrinDlg::OnWindowThread(const std::function<void()>& change) {
    if (::GetCurrentThreadId() == m_dwThread || !m_hWnd) {
        change();
        return;
    }
    ::SendMessageW(m_hWnd, kCallOnWindowThread, 0, reinterpret_cast<LPARAM>(&change));
}

void CtavrinDlg::setStatusText(const std::string& text) {
    OnWindowThread([this, &text] { ::SetWindowTextW(Item(IDC_STATIC), Wide(text).c_str()); });
}

void CtavrinDlg::setProgressRange(std::uint32_t high) {
    OnWindowThread([this, high] { m_pProgress->setRange(high); });
}

void CtavrinDlg::setProgressPosition(std::uint32_t position) {
    OnWindowThread([this, position] { m_pProgress->setPosition(position); });
}

void CtavrinDlg::enableDownloadButton(bool enabled) {
    OnWindowThread([this, enabled] { ::EnableWindow(Item(IDC_DOWNLOAD), enabled); });
}

void CtavrinDlg::setDownloadButtonText(const std::string& text) {
    OnWindowThread([this, &text] { ::SetWindowTextW(Item(IDC_DOWNLOAD), Wide(text).c_str()); });
}

void CtavrinDlg::enableQuitButton(bool enabled) {
    OnWindowThread([this, enabled] { ::EnableWindow(Item(IDCANCEL), enabled); });
}

void CtavrinDlg::enablePortList(bool enabled) {
    OnWindowThread([this, enabled] { ::EnableWindow(Item(IDC_PORT), enabled); });
}

std::optional<std::string> CtavrinDlg::selectedPortText() {
    std::optional<std::string> port;
    OnWindowThread([this, &port] {
        // The port is a list item; text typed into the field that names no
        // item is not a port (the list's own search ignores case: the item
        // must match exactly).
        const HWND list = Item(IDC_PORT);
        const std::wstring typed = WindowText(list);
        const LRESULT index = ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(typed.c_str()));
        if (index == CB_ERR) return;
        std::wstring item(static_cast<std::size_t>(::SendMessageW(list, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(
            ::SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
        if (item == typed) port = Utf8(item);
    });
    return port;
}

MessageAnswer CtavrinDlg::messageBox(const std::string& text, MessageButtons buttons, const std::string& detail) {
    MessageAnswer answer = MessageAnswer::Cancel;
    OnWindowThread([&] { answer = m_services.showMessage(m_hWnd, text, buttons, detail); });
    return answer;
}

}  // namespace tavrin
