// SPDX-License-Identifier: MIT
// Keys and boxes of the Windows window that start or close nothing by
// accident, on real windows under wine: Esc closes no main window, the wheel
// over the closed port list changes no port, "STOP?" has buttons that say
// what they do with the safe one the default, and a second start finds the
// first window and brings it forward.

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "winapp/instance_gate_windows.h"
#include "winapp/message_box_windows.h"
#include "winapp/port_list_box_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"
#include "window/window_texts.h"
#include "window_rig_windows.h"

namespace tavrin::wintest {
namespace {

using namespace std::chrono_literals;

HWND PortField(const WindowRig& rig) { return ::FindWindowExW(rig.item(IDC_PORT), nullptr, L"Edit", nullptr); }

std::string TextOf(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return Utf8(text);
}

// The program's box ("tavrin") once it shows and has handled its first
// messages, focus included; null after 10 s.
HWND AwaitBox() {
    HWND box = nullptr;
    for (int i = 0; i < 1000 && !(box && ::IsWindowVisible(box)); ++i, ::Sleep(10))
        box = ::FindWindowW(L"#32770", L"tavrin");
    if (box) ::Sleep(100);
    return box;
}

HWND FocusIn(HWND box) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(box, nullptr), &gui) ? gui.hwndFocus : nullptr;
}

// Waits for `box` to go; posts `command` to it when it is still there.
void CloseIfLeft(HWND box, WPARAM command) {
    for (int i = 0; i < 200 && ::IsWindow(box); ++i) ::Sleep(10);
    if (::IsWindow(box)) ::PostMessageW(box, WM_COMMAND, command, 0);
}

void PressEsc(WindowRig& rig, HWND at) {
    ::PostMessageW(at, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageW(at, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    rig.pumpFor(100ms);
}

// Esc from any control, twice, and as the second Esc after a box that the
// first one answered: the window stays, says nothing, beeps nothing.
TEST(WindowsKeys, EscClosesNothing) {
    WindowRig rig;
    for (const HWND at : {rig.item(IDC_SERIAL), PortField(rig), rig.item(IDC_TEST), rig.item(IDC_OPEN)}) {
        ::SendMessageW(rig.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(at), TRUE);
        PressEsc(rig, at);
        PressEsc(rig, at);
        EXPECT_FALSE(rig.window->IsClosed()) << TextOf(at);
    }

    // A start refused with no port named: its real box, answered by Esc.
    rig.user.useRealMessageBoxes();
    rig.typePort("");
    std::atomic<bool> answered{false};
    std::thread answerer([&] {
        const HWND box = AwaitBox();
        const HWND focus = box ? FocusIn(box) : nullptr;
        if (!focus) return;
        ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        answered = true;
        CloseIfLeft(box, IDOK);
    });
    rig.click(IDC_TEST);
    answerer.join();
    ASSERT_TRUE(answered.load());
    const std::string status = rig.text(IDC_STATIC);
    PressEsc(rig, ::GetFocus());
    EXPECT_FALSE(rig.window->IsClosed());
    EXPECT_EQ(rig.text(IDC_STATIC), status);
    EXPECT_EQ(rig.user.beeps(), 0);

    rig.click(IDCANCEL);
    EXPECT_TRUE(rig.window->IsClosed()) << "Quit still closes";
}

// The wheel over the closed list, on its field (where the focus is) or on
// the list itself, leaves its port; the same turns step a list that does not
// refuse them, and the open drop-down still takes them.
TEST(WindowsKeys, WheelOverTheClosedPortListChangesNothing) {
    WindowRig rig;
    const HWND list = rig.item(IDC_PORT);
    ::SendMessageW(list, CB_SETCURSEL, 2, 0);
    const std::string before = rig.text(IDC_PORT);
    const HWND plain = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 0, 0,
                                         80, 120, rig.hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    for (const wchar_t* item : {L"COM1", L"COM2", L"COM3", L"COM4", L"COM5"})
        ::SendMessageW(plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ::SendMessageW(plain, CB_SETCURSEL, 2, 0);
    auto turn = [](HWND at, short delta) {
        RECT r;
        ::GetWindowRect(at, &r);
        ::SendMessageW(at, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    ::SendMessageW(rig.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(PortField(rig)), TRUE);
    for (const short delta : {-120, -120, 120}) {
        turn(PortField(rig), delta);
        turn(list, delta);
        turn(::FindWindowExW(plain, nullptr, L"Edit", nullptr), delta);
        turn(plain, delta);
    }
    rig.pumpFor(50ms);
    EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(rig.text(IDC_PORT), before);
    EXPECT_EQ(rig.window->selectedPort(), std::optional<std::string>(before));
    EXPECT_NE(::SendMessageW(plain, CB_GETCURSEL, 0, 0), 2) << "the test's wheel turns step no list";
    ::DestroyWindow(plain);
}

struct StopCase {
    const char* name;
    // What the user does to the box, from another thread.
    std::function<void(HWND box, HWND focus)> answer;
    MessageAnswer expected;
};

// "STOP?" and the line under it, "Stop" and "Keep going", Keep going the
// default with the focus: Enter, Space, Esc and the frame's close keep going.
TEST(WindowsBoxes, StopQuestionSaysWhatItsButtonsDo) {
    auto key = [](UINT vk) {
        return [vk](HWND, HWND focus) {
            ::PostMessageW(focus, WM_KEYDOWN, vk, 0x00010001);
            ::PostMessageW(focus, WM_KEYUP, vk, 0xC0010001);
        };
    };
    const StopCase cases[] = {
        {"Enter", key(VK_RETURN), MessageAnswer::Cancel},
        {"Space", key(VK_SPACE), MessageAnswer::Cancel},
        {"Esc", key(VK_ESCAPE), MessageAnswer::Cancel},
        {"the frame's close", [](HWND box, HWND) { ::PostMessageW(box, WM_CLOSE, 0, 0); }, MessageAnswer::Cancel},
        {"Stop clicked", [](HWND box, HWND) { ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0); },
         MessageAnswer::Ok},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        std::string text, detail, stop, keepGoing;
        LRESULT defaultId = 0;
        int focusId = 0;
        std::atomic<bool> answered{false};
        std::thread answerer([&] {
            const HWND box = AwaitBox();
            const HWND focus = box ? FocusIn(box) : nullptr;
            if (!focus) return;
            text = TextOf(::GetDlgItem(box, IDC_QUESTION_TEXT));
            detail = TextOf(::GetDlgItem(box, IDC_QUESTION_DETAIL));
            stop = TextOf(::GetDlgItem(box, IDOK));
            keepGoing = TextOf(::GetDlgItem(box, IDCANCEL));
            defaultId = LOWORD(::SendMessageW(box, DM_GETDEFID, 0, 0));
            focusId = ::GetDlgCtrlID(focus);
            c.answer(box, focus);
            answered = true;
            // Left open: closed with the other answer, so the test sees it.
            CloseIfLeft(box, c.expected == MessageAnswer::Cancel ? IDOK : IDCANCEL);
        });
        const MessageAnswer got =
            ShowMessageBox(rig.hwnd(), text::kStopQuestion, MessageButtons::StopOrKeepGoing, text::kStopDetail);
        answerer.join();
        ASSERT_TRUE(answered.load());
        EXPECT_EQ(text, "STOP?");
        EXPECT_EQ(detail, "The device is left part-way.");
        EXPECT_EQ(stop, "Stop");
        EXPECT_EQ(keepGoing, "Keep going");
        EXPECT_EQ(defaultId, IDCANCEL);
        EXPECT_EQ(focusId, IDCANCEL);
        EXPECT_EQ(got, c.expected);
    }
}

// A question still open when the download ends goes away as Keep going.
TEST(WindowsBoxes, OpenStopQuestionClosesAsKeepGoing) {
    WindowRig rig;
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        if (!AwaitBox()) return;
        CloseOpenQuestions(rig.hwnd());
        closed = true;
    });
    const MessageAnswer got =
        ShowMessageBox(rig.hwnd(), text::kStopQuestion, MessageButtons::StopOrKeepGoing, text::kStopDetail);
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(got, MessageAnswer::Cancel);
}

// The first start holds the key; a later one with the same key brings the
// marked window to the front, over another that had it; another key is a
// first start of its own.
TEST(InstanceGate, ASecondStartBringsTheFirstWindowForward) {
    const std::string key = "tavrin-test-" + std::to_string(::GetCurrentProcessId());
    WindowRig rig;
    InstanceGate first(key);
    ASSERT_TRUE(first.first());
    first.mark(rig.hwnd());

    const HWND other = ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                         200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetForegroundWindow(other);
    rig.pumpFor(100ms);
    ASSERT_EQ(::GetForegroundWindow(), other);

    InstanceGate second(key);
    EXPECT_FALSE(second.first());
    EXPECT_TRUE(second.bringRunningForward());
    rig.pumpFor(100ms);
    EXPECT_EQ(::GetForegroundWindow(), rig.hwnd());

    InstanceGate station(key + "-station");
    EXPECT_TRUE(station.first());
    ::DestroyWindow(other);
}

}  // namespace
}  // namespace tavrin::wintest
