#pragma once
// The main window on Windows: dialog template 102 with the port list, the
// image path and product, the progress bar, the status line and the
// Download, Test, Open and Quit buttons. It owns the download engine and
// carries out the engine's window operations on its controls, on its own
// thread whichever thread asks.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/window_operations.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"

namespace tavrin {

class ProgressBar;

// Everything the window takes from outside itself. A port and a clock must be
// given; each function left empty is the real one (the system's file dialog
// and message box, no ports beyond COM1 ... COM8, the warning sound).
struct DialogServices {
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Clock> clock;
    // The open-file dialog: `filter` is the Win32 filter (pairs of
    // NUL-ended texts, ended by an empty one); returns the chosen file's
    // path, empty when cancelled.
    std::function<std::wstring(HWND owner, const std::wstring& filter)> chooseImageFile;
    // A modal message box owned by `owner` with the application's name as
    // caption; `detail`, when not empty, is shown under the text.
    std::function<MessageAnswer(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail)>
        showMessage;
    // Ports found on this machine, added to "COM1" ... "COM8".
    std::function<std::vector<PortInfo>()> listPorts;
    // The system's warning sound: a close refused while busy.
    std::function<void()> beep;
};

class CtavrinDlg final : public WindowOperations {
public:
    explicit CtavrinDlg(DialogServices services);
    ~CtavrinDlg() override;
    CtavrinDlg(const CtavrinDlg&) = delete;
    CtavrinDlg& operator=(const CtavrinDlg&) = delete;

    // Makes the window from template 102 (hidden) and initialises it; false
    // when the window could not be made.
    bool Create();
    // Shows the window and runs the thread's messages until it closes; the
    // result is the command that closed it (IDOK or IDCANCEL).
    int DoModal();
    // One message of this thread's queue, as the window's own loop handles it
    // (the dialog keys, F1 for the About box). Tests pump with it.
    void HandleMessage(MSG& msg);
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Closed by Quit, Esc, Enter off the buttons, or the frame's close.
    bool IsClosed() const { return m_bClosed; }

    // Fills the port list, sets the icons and the About entry, readies the
    // engine; false when the engine could not be readied (the window stays
    // up all the same).
    bool OnInitDialog();
    // The window's command menu: IDM_ABOUTBOX shows the About box.
    void OnSysCommand(UINT id);
    void OnBnClickedOpen();
    void OnBnClickedDownload();
    void OnBnClickedTest();

    DownloadEngine& engine() { return *m_pEngine; }
    const std::string& imagePath() const { return m_strImagePath; }
    const std::string& productText() const { return m_strProduct; }
    // The text drawn over the progress bar.
    std::string progressText() const;

    // WindowOperations: callable from any thread; each returns once the
    // control has taken the change.
    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    void enableDownloadButton(bool enabled) override;
    void setDownloadButtonText(const std::string& text) override;
    void enableQuitButton(bool enabled) override;
    void enablePortList(bool enabled) override;
    std::optional<std::string> selectedPortText() override;
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    void OnPaint();
    void ShowContextMenu(LPARAM where);
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void FillPortList();
    // Controls refreshed from m_strImagePath and m_strProduct.
    void UpdateControls();
    // Runs an engine call that may wait on the engine's threads.
    void CallEngine(const std::function<void()>& call);
    void CheckIdle();
    void ShowIdle();
    bool CloseRefused() const;
    void Close(int result);
    // Runs `change` on the window's thread and returns once it is done.
    void OnWindowThread(const std::function<void()>& change);

    DialogServices m_services;
    HWND m_hWnd = nullptr;
    DWORD m_dwThread = 0;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    std::string m_strImagePath;
    std::string m_strProduct;
    bool m_bImageLoaded = false;
    bool m_bClosed = false;
    int m_nResult = IDCANCEL;

    std::unique_ptr<ProgressBar> m_pProgress;
    bool m_bInEngineCall = false;
    // A download was started and the window has not turned idle since.
    bool m_bDownloadRun = false;
    std::unique_ptr<DownloadEngine> m_pEngine;
};

}  // namespace tavrin
