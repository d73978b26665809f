// SPDX-License-Identifier: MIT
#pragma once
// The main window on Windows: dialog template 102 with the port list, the
// image path and product, the progress bar, the status line and the
// Download, Test, Open and Quit buttons. What the buttons do and when the
// controls change is WindowController's; this is its Win32 view, which
// changes its controls on its own thread whichever thread asks.

#include <windows.h>
#include <shellapi.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "run/run_records.h"
#include "window/settings_store.h"
#include "window/taskbar_mirror.h"
#include "window/window_controller.h"
#include "window/window_layout.h"
#include "window/window_view.h"
#include "serial/port_list.h"
#include "serial/serial_port.h"

namespace tavrin {
class ControlTip;
class PathBox;
class ProgressBar;
class TaskbarProgress;
}  // namespace tavrin::win

// The Windows window's own names; the Qt window has its own in tavrin::qt.
namespace tavrin::win {

// Everything the window takes from outside itself. A port and a clock must be
// given; each function left empty is the real one (the system's file dialog
// and message box, no ports beyond COM1 ... COM8, the warning sound).
struct DialogServices {
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<Clock> clock;
    // The open-file dialog: `filter` is the Win32 filter (pairs of
    // NUL-ended texts, ended by an empty one), opening in `folder`; returns
    // the chosen file's path, empty when cancelled.
    std::function<std::wstring(HWND owner, const std::wstring& filter, const std::wstring& folder)> chooseImageFile;
    // A modal message box owned by `owner` with the application's name as
    // caption; `detail`, when not empty, is shown under the text.
    std::function<MessageAnswer(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail)>
        showMessage;
    // Ports found on this machine, added to "COM1" ... "COM8"; scanned
    // again when Windows says devices came or went.
    std::function<std::vector<PortInfo>()> listPorts;
    // Where the window remembers its port, image, folder and place between
    // runs; none: nothing is remembered.
    std::unique_ptr<SettingsStore> settings;
    // The system's warning sound: a close refused while busy.
    std::function<void()> beep;
    // Each download and test goes into the station's records (the history
    // the settings name); tests leave it off.
    bool keepRecords = false;
    // How the station treats the unit's serial (the settings file's
    // [station] section, the local records' check); none: no serial
    // required, Enter in the field starts nothing, no check is made.
    std::optional<StationSetup> station;
};

class CtavrinDlg final : private WindowView {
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
    // (the dialog keys but Esc, F1 for the About box). Tests pump with it.
    void HandleMessage(MSG& msg);
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Closed by Quit or the frame's close (Alt+F4), never by Esc or Enter.
    bool IsClosed() const { return m_bClosed; }

    // Sets the icons and the About entry, and starts the controller (port
    // list, engine, what is remembered).
    void OnInitDialog();
    // The window's command menu: IDM_ABOUTBOX shows the About box.
    void OnSysCommand(UINT id);
    void OnBnClickedOpen() { m_pController->OnBnClickedOpen(); }
    void OnBnClickedDownload() { m_pController->OnBnClickedDownload(); }
    void OnBnClickedTest() { m_pController->OnBnClickedTest(); }

    // What the engine does to the window goes through here.
    WindowController& controller() { return *m_pController; }
    DownloadEngine& engine() { return m_pController->engine(); }
    const std::string& imagePath() const { return m_pController->imagePath(); }
    // The port a start would use; nullopt when the field names no item.
    std::optional<std::string> selectedPort() { return m_pController->selectedPort(); }
    const std::string& productText() const { return m_pController->productText(); }
    // The text drawn over the progress bar.
    std::string progressText() const { return m_pController->progressText(); }
    // What the taskbar button is told to show.
    TaskbarShown taskbarShown() const { return m_taskbarMirror.shown(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    void OnPaint();
    void ShowContextMenu(LPARAM where);
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void Close(int result);
    // A file dropped on the window opens as Open's would; anything else is refused.
    void OnDropFiles(HDROP drop);
    void ShowOnTaskbar(const TaskbarShown& shown);
    // The operator picked an item of the port list.
    void OnPortPicked();
    // A static's text, in the dialog's font or, for a text that font cannot
    // draw whole ("文件出错"), the program's own.
    void ShowText(int id, const std::wstring& text);
    // The controls' places at the template's size, and the room a larger
    // window gives them (WindowPart's rules).
    void RememberLayout();
    void GrowLayout();

    // WindowView
    void post(std::function<void()> change) override;
    // Runs what was posted, in order, on the window's thread.
    void RunPosted();
    void enableControl(Control control, bool enabled) override;
    void setStatusText(const std::string& text) override;
    void setDownloadText(const std::string& text) override;
    void showImage(const std::string& path, const std::string& product) override;
    void showImageIdentity(const std::string& text) override;
    void showVerdict(const UnitVerdict& verdict) override;
    std::string serialField() override;
    void setSerialText(const std::string& text) override;
    // The statics of a verdict that is the previous unit's read grey.
    INT_PTR ColourStatic(HDC dc, HWND control);
    PortField portField() override;
    void showPorts(const PortChoices& ports) override;
    void setPortFieldText(const std::string& text) override;
    MessageAnswer showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) override;
    void closeOpenQuestions() override;
    std::string chooseImageFile(const std::string& folder) override;
    std::string homeFolder() override;
    void focusControl(Control control) override;
    void beep() override;
    void drawProgressBar(int range, int position) override;
    void drawProgressText(bool visible, const std::string& text) override;
    void markProgressBar(BarMark mark) override;
    void runCountdown(bool on) override;
    void placeWindow(const std::optional<WindowPlace>& place) override;
    std::optional<WindowPlace> windowPlace() override;

    DialogServices m_services;
    HWND m_hWnd = nullptr;
    // Changes posted from other threads; each posting also posts a message
    // that wakes the window's loop to run them.
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    bool m_bClosed = false;
    // The serial's text is being put there by the controller: not an edit.
    bool m_bSettingSerial = false;
    bool m_bVerdictGreyed = false;
    int m_nResult = IDCANCEL;

    std::unique_ptr<ProgressBar> m_pProgress;
    std::unique_ptr<PathBox> m_pPathBox;
    // The status line's whole text, over it.
    std::unique_ptr<ControlTip> m_pStatusTip;
    // The bar's word, in bold.
    HFONT m_hBoldFont = nullptr;
    struct LaidOut {
        int id;
        WindowPart part;
        ScreenRect place;
    };
    std::vector<LaidOut> m_layout;
    ScreenSize m_layoutClient;
    // The taskbar's "button made" message: the button shows again what it showed.
    UINT m_nTaskbarButtonCreated = 0;
    TaskbarMirror m_taskbarMirror;
    std::unique_ptr<TaskbarProgress> m_pTaskbar;
    // Before the controller, which reports to them until it goes.
    std::unique_ptr<RunRecords> m_pRecords;
    std::unique_ptr<WindowController> m_pController;
};

}  // namespace tavrin::win
