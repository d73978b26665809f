// SPDX-License-Identifier: MIT
// Download, Cancel and Test on the Windows window, driven by BM_CLICK with a
// fake port in virtual time the test holds at the worker's waits: the bar and
// the status line following, the real "STOP?" box, every way to close
// refused while busy, typed port text, Enter on the focused button, and the
// worker's window operations while the window's thread waits on the engine.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/message_texts.h"
#include "window_rig_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {
namespace {

using namespace std::chrono_literals;
using testing::BuildTestImage;
using testing::Pattern;

testing::Bytes PlainImage(std::size_t first = 1500, std::size_t second = 700) {
    return BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(first, 1)}, {0x08020000, Pattern(second, 9)}}});
}

// A download started and held in its first wait.
void StartHeldDownload(WindowRig& rig) {
    rig.loadImage(PlainImage(100, 10));
    rig.clock->hold(true);
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.awaitHeldWait());
}

int BarRange(WindowRig& rig) { return int(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0)); }

// Every text the status line and every position the bar is given, in order,
// as the control receives them.
class ControlSpy {
public:
    ControlSpy(HWND status, HWND bar) : status_(status), bar_(bar) {
        ::SetWindowSubclass(status_, Record, 1, reinterpret_cast<DWORD_PTR>(this));
        ::SetWindowSubclass(bar_, Record, 2, reinterpret_cast<DWORD_PTR>(this));
    }
    ~ControlSpy() {
        ::RemoveWindowSubclass(status_, Record, 1);
        ::RemoveWindowSubclass(bar_, Record, 2);
    }
    std::vector<std::string> statuses;  // without repeats
    std::vector<int> positions;

private:
    static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        auto* spy = reinterpret_cast<ControlSpy*>(self);
        if (message == WM_SETTEXT && window == spy->status_) {
            const std::string text = Utf8(reinterpret_cast<const wchar_t*>(lParam));
            if (spy->statuses.empty() || spy->statuses.back() != text) spy->statuses.push_back(text);
        }
        if (message == PBM_SETPOS && window == spy->bar_) {
            if (spy->positions.empty() || spy->positions.back() != int(wParam)) spy->positions.push_back(int(wParam));
        }
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    HWND status_, bar_;
};

TEST(WindowsDownload, WholeDownloadIsFollowedByBarAndStatusThenIdleWithFocusOnSerial) {
    WindowRig rig;
    rig.loadImage(PlainImage());
    ControlSpy spy(rig.item(IDC_STATIC), rig.item(IDC_PROGRESS));
    rig.clock->hold(true);
    rig.click(IDC_DOWNLOAD);
    EXPECT_TRUE(rig.busy());
    ASSERT_TRUE(rig.awaitHeldWait());
    // The time left counts down from the first wait on.
    EXPECT_NE(rig.window->progressText().find(" left"), std::string::npos) << rig.window->progressText();
    rig.clock->hold(false);
    rig.clock->release();

    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
    EXPECT_EQ(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    EXPECT_EQ(spy.statuses, (std::vector<std::string>{"PD...", "Start...", "Downloading... 1/2", "Downloading... 2/2",
                                                      "Waitting for Reset...", "Download Complete!"}));
    EXPECT_EQ(rig.text(IDC_STATIC), "Download Complete!");
    // One bar over the run: it never goes back, and only completion fills it.
    const int range = BarRange(rig);
    ASSERT_FALSE(spy.positions.empty());
    EXPECT_EQ(spy.positions.back(), range);
    EXPECT_TRUE(std::is_sorted(spy.positions.begin(), spy.positions.end()));
    EXPECT_EQ(std::count(spy.positions.begin(), spy.positions.end(), range), 1);
    EXPECT_EQ(rig.window->progressText(), "100%");
    EXPECT_TRUE(rig.user.messages().empty());
    // Not Download: the next unit's serial is scanned there, and a second
    // Enter starts nothing.
    EXPECT_EQ(rig.focusId(), IDC_SERIAL);
    EXPECT_EQ(rig.text(IDC_VERDICT).rfind("Download Complete! ", 0), 0u) << rig.text(IDC_VERDICT);
    const int opens = rig.port->opens();
    rig.time.advance(1s);
    ::PostMessageW(rig.item(IDC_SERIAL), WM_KEYDOWN, VK_RETURN, 0);
    rig.pumpFor(100ms);
    EXPECT_EQ(rig.port->opens(), opens);
    EXPECT_FALSE(rig.window->IsClosed());

    const auto writes = rig.port->writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(std::string(writes.front().bytes.begin(), writes.front().bytes.begin() + 10), "ZEPRAPLAIN");
    EXPECT_EQ(std::string(writes.back().bytes.begin(), writes.back().bytes.begin() + 3), "END");
}

TEST(WindowsDownload, TestSendsTheTestCodeAndChangesNoControl) {
    WindowRig rig;
    rig.click(IDC_TEST);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle; }));
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.text(IDC_STATIC) == "Send Test Code !"; }));
    const auto writes = rig.port->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(std::string(writes[0].bytes.begin(), writes[0].bytes.end()), "ZEPRA COMM TEST ");
    EXPECT_EQ(writes[0].setting, (LineSetting{115200, Parity::Odd}));
    EXPECT_FALSE(rig.port->isOpen());
    EXPECT_EQ(rig.text(IDC_DOWNLOAD), "Download");
    EXPECT_FALSE(rig.enabled(IDC_DOWNLOAD));  // still no image
    EXPECT_TRUE(rig.enabled(IDCANCEL) && rig.enabled(IDC_PORT) && rig.enabled(IDC_OPEN));
    EXPECT_TRUE(rig.user.messages().empty());
}

// What the busy window does with Test, Open and "STOP?" is the controller's
// (tests/window); here, every way Windows has to close a dialog is refused.
TEST(WindowsDownload, BusyWindowRefusesEveryWayToClose) {
    WindowRig rig;
    StartHeldDownload(rig);
    if (::testing::Test::HasFatalFailure()) return;

    // The frame's close, and the commands themselves; Esc and Enter on the
    // path box are no way to close at all: nothing to refuse.
    ::SendMessageW(rig.hwnd(), WM_CLOSE, 0, 0);
    ::PostMessageW(rig.item(IDC_TEST), WM_KEYDOWN, VK_ESCAPE, 0);
    ::SetFocus(rig.item(IDC_IMAGE_PATH));
    ::PostMessageW(rig.item(IDC_IMAGE_PATH), WM_KEYDOWN, VK_RETURN, 0);
    rig.pumpFor(50ms);
    ::SendMessageW(rig.hwnd(), WM_COMMAND, IDCANCEL, 0);
    ::SendMessageW(rig.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(rig.window->IsClosed());
    EXPECT_EQ(rig.user.beeps(), 2);  // every refused close is heard

    rig.user.answer(MessageAnswer::Ok);
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.idle(); }));
    rig.click(IDCANCEL);
    EXPECT_TRUE(rig.window->IsClosed());
    EXPECT_EQ(rig.user.beeps(), 2);
}

// Text typed into the combo box's field, read back as the port a start
// takes: a name no item has is refused, and the next start on a listed port
// runs. (How every failure leaves the window is the controller's.)
TEST(WindowsDownload, TypedTextThatNamesNoPortIsRefused) {
    for (const int button : {IDC_DOWNLOAD, IDC_TEST}) {
        SCOPED_TRACE(button);
        WindowRig rig;
        rig.loadImage(PlainImage(100, 10));
        rig.typePort("COM9");
        rig.click(button);
        ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
        EXPECT_EQ(rig.user.messages(), std::vector<std::string>{text::kOpenFail});
        EXPECT_EQ(rig.user.details(), std::vector<std::string>{"No port is selected."});
        EXPECT_EQ(rig.port->opens(), 0);

        rig.selectPort("COM1");
        // A press right after the box is taken for the key that answered it.
        rig.click(IDC_DOWNLOAD);
        rig.pumpFor(50ms);
        EXPECT_EQ(rig.port->opens(), 0);
        rig.time.advance(1s);
        rig.click(IDC_DOWNLOAD);
        ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
        EXPECT_EQ(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    }
}

TEST(WindowsDownload, EnterPressesTheFocusedButtonAndNothingElse) {
    WindowRig rig;
    rig.loadImage(PlainImage(100, 10));
    rig.clock->hold(true);
    ::SendMessageW(rig.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(rig.item(IDC_DOWNLOAD)), TRUE);
    ::PostMessageW(rig.item(IDC_DOWNLOAD), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->engine().IsBusy(); }));
    EXPECT_TRUE(rig.busy());
    EXPECT_FALSE(rig.window->IsClosed());

    rig.user.answer(MessageAnswer::Ok);
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.idle(); }));
    EXPECT_EQ(rig.text(IDC_STATIC), "Download Cancelled");  // kept after the box
    for (const int field : {IDC_IMAGE_PATH, IDC_PRODUCT}) {
        ::SendMessageW(rig.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(rig.item(field)), TRUE);
        ::PostMessageW(rig.item(field), WM_KEYDOWN, VK_RETURN, 0);
        rig.pumpFor(100ms);
        EXPECT_FALSE(rig.window->IsClosed()) << field;
    }
    EXPECT_EQ(rig.user.beeps(), 0);
}

TEST(WindowsDownload, StopQuestionDefaultsToGoingOn) {
    WindowRig rig;
    StartHeldDownload(rig);
    if (::testing::Test::HasFatalFailure()) return;

    // The real "STOP?" box, answered by Enter where its focus is: Cancel.
    rig.user.useRealMessageBoxes();
    std::atomic<bool> entered{false};
    std::thread answerer([&] {
        HWND box = nullptr;
        for (int i = 0; i < 1000 && !(box && ::IsWindowVisible(box)); ++i, ::Sleep(10))
            box = ::FindWindowW(L"#32770", L"tavrin");
        if (!box) return;
        ::Sleep(100);  // its first messages, focus included, are handled
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &gui) || !gui.hwndFocus) return;
        ::PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 0);
        entered = true;
        // Not answered by Enter: Ok, so the test sees it stopped.
        for (int i = 0; i < 200 && ::IsWindow(box); ++i) ::Sleep(10);
        if (::IsWindow(box)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    rig.click(IDC_DOWNLOAD);
    answerer.join();
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(rig.window->engine().IsBusy());
    EXPECT_TRUE(rig.busy());
    rig.clock->hold(false);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.idle(); }));
    EXPECT_EQ(rig.window->engine().CurrentOutcome(), Outcome::Complete);
}

TEST(WindowsDownload, StopQuestionClosesWhenTheDownloadEndsMeanwhile) {
    WindowRig rig;
    StartHeldDownload(rig);
    if (::testing::Test::HasFatalFailure()) return;

    // The real "STOP?" box comes up; while it waits for an answer the
    // download runs to its end, and the window closes the box as Cancel.
    rig.user.useRealMessageBoxes();
    rig.user.onMessage([&](const std::string&) { rig.clock->hold(false); });
    std::atomic<bool> done{false};
    std::thread answerer([&] {
        // Left open after 10 s: answered OK, which must stop nothing by then.
        for (int i = 0; i < 1000 && !done; ++i) ::Sleep(10);
        const HWND box = done ? nullptr : ::FindWindowW(L"#32770", L"tavrin");
        if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    rig.click(IDC_DOWNLOAD);
    done = true;
    answerer.join();
    EXPECT_EQ(rig.user.messages(), std::vector<std::string>{"STOP?"});
    EXPECT_EQ(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    EXPECT_EQ(rig.text(IDC_STATIC), "Download Complete!");
    EXPECT_TRUE(rig.pumpUntil([&] { return rig.idle(); }));
}

TEST(WindowsDownload, ClosingTheWindowDuringAWriteDoesNotHang) {
    // The window goes while the worker is inside a write: the window's thread
    // stops the engine and waits for the worker, and the worker, once its
    // write returns, still changes the status line through the window.
    WindowRig rig;
    rig.loadImage(PlainImage(100, 10));
    std::atomic<bool> inWrite{false}, closing{false};
    rig.port->onWrite([&](const testing::WireWrite&) {
        inWrite = true;
        while (!closing) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);  // the window is now waiting for the port
    });
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.pumpUntil([&] { return inWrite.load(); }));
    closing = true;
    rig.window.reset();  // hangs here if the worker's status change cannot get through
    EXPECT_FALSE(rig.port->isOpen());
}

}  // namespace
}  // namespace tavrin::wintest
