// SPDX-License-Identifier: MIT
#include "window_rig_windows.h"

#include <gtest/gtest.h>

#include <dbt.h>
#include <shlobj.h>

#include <algorithm>
#include <thread>

#include "window/window_texts.h"
#include "winapp/message_box_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {

// Runs the real main dialog inside the test process with its outside services replaced by scripted
// answers, a fake serial port, a gated clock and a port list the test can change, and works its
// controls through window messages. The constructor moves the services into the dialog but keeps
// raw pointers to the port and the clock, usable only while the window lives. Sent messages are
// handled before the call returns; posted ones wait until pumpUntil or pumpFor runs.
void ScriptedUser::install(DialogServices& services, DWORD windowThread) {
    // The callbacks hold `this`, so the scripted user must outlive the dialog; the rig destroys
    // the window first.
    services.chooseImageFile = [this](HWND, const std::wstring& filter, const std::wstring& folder) {
        dialogFolder = folder;
        return nextFile(filter);
    };
    services.showMessage = [this, windowThread](HWND owner, const std::string& text, MessageButtons buttons,
                                                const std::string& detail) {
        const bool owned = ::GetCurrentThreadId() == windowThread && owner && ::IsWindow(owner);
        const std::optional<MessageAnswer> answer = box(text, detail, owned);
        return answer ? *answer : ShowMessageBox(owner, text, buttons, detail);
    };
    services.beep = [this] { beep(); };
}

WindowRig::WindowRig(std::vector<PortInfo> machinePorts, std::unique_ptr<SettingsStore> settings)
    : machinePorts_(std::make_shared<std::vector<PortInfo>>(std::move(machinePorts))) {
    DialogServices services;
    auto fake = std::make_unique<testing::FakeSerialPort>(&time);
    port = fake.get();
    services.port = std::move(fake);
    auto gated = std::make_unique<testing::GatedClock>(time);
    clock = gated.get();
    services.clock = std::move(gated);
    // Scanned on the window's thread only (at start and at WM_DEVICECHANGE).
    services.listPorts = [ports = machinePorts_] { return *ports; };
    services.settings = std::move(settings);
    user.install(services, ::GetCurrentThreadId());
    window = std::make_unique<CtavrinDlg>(std::move(services));
    // A wine session whose desktop is still starting (the first windows of
    // several test processes at once) can refuse the first dialog: tried again
    // a few times before the test gives up.
    bool created = window->Create();
    // Read straight after the failed call, before another API call can overwrite it.
    DWORD error = created ? 0 : ::GetLastError();
    // Five attempts in all, so at most four one-second sleeps.
    for (int attempt = 1; !created && attempt < 5; ++attempt) {
        ::Sleep(1000);
        created = window->Create();
        if (!created) error = ::GetLastError();
    }
    EXPECT_TRUE(created) << "no window (error " << error << "): is there a display (DISPLAY)?";
    ::ShowWindow(hwnd(), SW_SHOW);
    pumpFor(std::chrono::milliseconds(20));
}

// Opening the gate first lets a worker held at a wait run on while the window closes.
WindowRig::~WindowRig() {
    if (window) clock->hold(false);  // the clock goes with the window
    window.reset();
}

void WindowRig::click(int id) { ::SendMessageW(item(id), BM_CLICK, 0, 0); }

// Gives at most 1023 characters; the zeroed buffer reads as empty when the control is missing.
std::string WindowRig::text(int id) const {
    wchar_t buffer[1024] = {};
    ::GetWindowTextW(item(id), buffer, 1024);
    return Utf8(buffer);
}

std::vector<std::string> WindowRig::portItems() const {
    std::vector<std::string> items;
    const HWND list = item(IDC_PORT);
    const auto count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t buffer[512] = {};
        ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        items.push_back(Utf8(buffer));
    }
    return items;
}

void WindowRig::selectPort(const std::string& name) {
    const HWND list = item(IDC_PORT);
    const std::wstring wide = Wide(name);
    // Matches the whole item, ignoring case, from the top of the list (-1).
    const LRESULT index =
        ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    if (index == CB_ERR) {
        typePort(name);
        return;
    }
    // As a pick from the list: the dialog hears of it.
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_PORT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The vector shared with listPorts is refilled before the message, since the handler runs within
// SendMessageW.
void WindowRig::changeMachinePorts(std::vector<PortInfo> ports) {
    *machinePorts_ = std::move(ports);
    ::SendMessageW(hwnd(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

// The selection is cleared first because CB_SETCURSEL with -1 also empties the field, which would
// wipe the new text.
void WindowRig::typePort(const std::string& text) {
    const HWND list = item(IDC_PORT);
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ::SetWindowTextW(list, Wide(text).c_str());
}

bool WindowRig::idle() const {
    return text(IDC_DOWNLOAD) == text::kDownloadCaption && enabled(IDC_DOWNLOAD) && enabled(IDCANCEL) &&
           enabled(IDC_PORT) && enabled(IDC_OPEN);
}

// Not the opposite of idle(): while only some of the controls have switched, both are false.
bool WindowRig::busy() const {
    return text(IDC_DOWNLOAD) == text::kCancelCaption && !enabled(IDCANCEL) && !enabled(IDC_PORT) &&
           !enabled(IDC_OPEN);
}

// Messages are handled before `done` is asked and the deadline is looked at last, so even a zero
// timeout pumps and checks once.
bool WindowRig::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) window->HandleMessage(msg);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

// Real time, not the rig's virtual clock, whose name the parameter hides.
void WindowRig::pumpFor(std::chrono::milliseconds time) {
    pumpUntil([] { return false; }, time);
}

void WindowRig::drop(const std::vector<std::string>& files) {
    // DROPFILES and the wide paths, each NUL-ended, the list ended by one
    // more NUL; the window releases it (DragFinish).
    std::wstring list;
    for (const std::string& file : files) list += Wide(file) + L'\0';
    // For "a" and "b" the list is a, NUL, b, NUL, NUL: five characters, ten bytes after the
    // header.
    list += L'\0';
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* dropped = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The offset in bytes from the start of the block to the list.
    dropped->pFiles = sizeof(DROPFILES);
    dropped->fWide = TRUE;
    std::copy(list.begin(), list.end(),
              reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(dropped) + sizeof(DROPFILES)));
    ::GlobalUnlock(memory);
    ::SendMessageW(hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// The answer is queued before the click because the Open handler asks for the file inside it.
std::string WindowRig::loadImage(const testing::Bytes& image) {
    files_.push_back(std::make_unique<testing::TempImageFile>(image));
    const std::string& path = files_.back()->path();
    user.chooseFiles({Wide(path)});
    click(IDC_OPEN);
    return path;
}

}  // namespace tavrin::wintest
