// SPDX-License-Identifier: MIT
#pragma once
// Driving the Windows main window in its own process: a scripted user in
// front of it (file dialog, message boxes, beeps), a fake port and gated
// virtual time behind it, and clicks, texts and states read the way another
// program would, by the controls' identifiers.

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/scripted_user.h"
#include "support/test_image.h"
#include "winapp/main_dialog_windows.h"

namespace tavrin::wintest {

using win::CtavrinDlg;
using win::DialogServices;

// What the window asked the user, and the answers it gets.
class ScriptedUser : public testing::ScriptedUser<std::wstring, std::string> {
public:
    void install(DialogServices& services, DWORD windowThread);
    // The folder the last file dialog was to start in.
    std::wstring dialogFolder;
};

// The window, made and shown, with a fake port (any name opens) and gated
// virtual time behind it. Without `settings` it remembers nothing.
struct WindowRig {
    explicit WindowRig(std::vector<PortInfo> machinePorts = {}, std::unique_ptr<SettingsStore> settings = {});
    ~WindowRig();

    HWND hwnd() const { return window->GetSafeHwnd(); }
    HWND item(int id) const { return ::GetDlgItem(hwnd(), id); }
    // BM_CLICK, as a click on the button; returns when its handler has.
    void click(int id);
    std::string text(int id) const;
    bool enabled(int id) const { return ::IsWindowEnabled(item(id)) != FALSE; }
    int focusId() const { return ::GetDlgCtrlID(::GetFocus()); }
    std::vector<std::string> portItems() const;
    // Selects a list item (adding it first when it is not in the list).
    void selectPort(const std::string& name);
    // Puts `text` in the port list's field as typed, selecting no item.
    void typePort(const std::string& text);
    // The machine's ports change, and Windows says so as it does when a
    // device is plugged in or pulled out.
    void changeMachinePorts(std::vector<PortInfo> ports);

    // "Download" on an enabled Download button; Quit, the port list and Open enabled.
    bool idle() const;
    // "Cancel"; Quit, the port list and Open disabled.
    bool busy() const;

    // Handles the thread's messages as the window's loop does until `done`
    // holds or `timeout` has passed; returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void pumpFor(std::chrono::milliseconds time);
    // The worker is held at a wait (the rig's clock holding), pumping meanwhile.
    bool awaitHeldWait() {
        return pumpUntil([this] { return clock->awaitHeldWait(std::chrono::milliseconds(0)); });
    }

    // Drops `files` on the window as Explorer does (WM_DROPFILES with wide paths).
    void drop(const std::vector<std::string>& files);

    // Writes an image file, lets the user choose it and presses Open; returns its path.
    std::string loadImage(const testing::Bytes& image);

    VirtualClock time;
    ScriptedUser user;
    testing::FakeSerialPort* port = nullptr;
    testing::GatedClock* clock = nullptr;
    std::unique_ptr<CtavrinDlg> window;

private:
    std::shared_ptr<std::vector<PortInfo>> machinePorts_;
    std::vector<std::unique_ptr<testing::TempImageFile>> files_;
};

}  // namespace tavrin::wintest
