// SPDX-License-Identifier: MIT
// The Windows window's parts that stand on their own, on real windows under
// wine: the settings file, the taskbar button, the path box, the smallest
// size and which device messages rescan the ports.

#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "winapp/ini_settings_store_windows.h"
#include "winapp/minimum_size_windows.h"
#include "winapp/path_box_windows.h"
#include "winapp/port_list_box_windows.h"
#include "winapp/port_arrivals_windows.h"
#include "winapp/taskbar_progress_windows.h"
#include "winapp/wide_text_windows.h"
#include "window/remembered_window.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// A top-level window with children, destroyed with the test.
class TestWindow {
public:
    TestWindow() {
        hwnd_ = ::CreateWindowExW(0, L"STATIC", L"tavrin parts", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    // Destroying the parent destroys its children too, so the handles addChild returns need no
    // cleanup. DestroyWindow works only on the thread that created the window, which here is the
    // test's own.
    ~TestWindow() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    HWND addChild(const wchar_t* kind, DWORD style, int x, int y, int width, int height) {
        return ::CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height, hwnd_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }

private:
    HWND hwnd_ = nullptr;
};

// Gives a path only and creates no file. The process id keeps runs side by side apart, and the
// remove clears what an earlier run with the same id left behind. The calling test deletes the
// file at its end.
fs::path TempIni(const char* name) {
    const fs::path file = fs::path(::testing::TempDir()) / (std::string("tavrin-") + name + "-" +
                                                            std::to_string(::GetCurrentProcessId()) + ".ini");
    fs::remove(file);
    return file;
}

TEST(IniSettingsStore, RememberedWindowSurvivesARestartBesideOtherSections) {
    const fs::path file = TempIni("settings");
    { std::ofstream(file) << "[history]\nstation=line 3\nenabled=true\n"; }
    // Values that a careless writer or parser would spoil: commas and spaces inside the paths,
    // characters outside ASCII and a negative coordinate.
    const RememberedWindow remembered{"COM12", "C:\\Users\\op\\fw, old\\\xe6\x96\x87\xe4\xbb\xb6 v2.zpr",
                                      "C:\\Users\\op\\fw, old", WindowPlace{{-1200, 40, 420, 260}, true}};
    {
        IniSettingsStore store(file.wstring());
        // The file exists by now but holds only [history], so loading must give the defaults and
        // not take anything from a foreign section.
        EXPECT_EQ(LoadRememberedWindow(store), RememberedWindow());
        SaveRememberedWindow(store, remembered);
    }
    // A second store object on the same path, so the values have to come from the file and not
    // from the first store's memory.
    EXPECT_EQ(LoadRememberedWindow(IniSettingsStore(file.wstring())), remembered);

    std::string text;
    {
        // Binary mode keeps the \r\n pairs; text mode would turn them into \n and the search below
        // would find nothing.
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The section was written through a text-mode stream, which made each \n a \r\n. Saving the
    // window must leave those lines as they were.
    EXPECT_NE(text.find("[history]\r\nstation=line 3\r\nenabled=true\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("image=C:\\Users\\op\\fw, old\\\xe6\x96\x87\xe4\xbb\xb6 v2.zpr"), std::string::npos)
        << "the file holds UTF-8:\n" << text;
    fs::remove(file);
}

TEST(IniSettingsStore, ALongValueIsReadWhole) {
    const fs::path file = TempIni("long");
    IniSettingsStore store(file.wstring());
    // 3 + 1000 + 8 = 1011 characters, well past MAX_PATH (260), so a read into a buffer of that
    // size would cut it short.
    const std::string longPath = "C:\\" + std::string(1000, 'a') + "\\app.zpr";
    store.setValue("image", longPath);
    EXPECT_EQ(store.value("image"), longPath);
    // A key never written reads as nullopt, while one written as empty reads as an empty string:
    // the two must stay distinct.
    EXPECT_EQ(store.value("folder"), std::nullopt);
    store.setValue("folder", "");
    EXPECT_EQ(store.value("folder"), std::optional<std::string>(""));
    fs::remove(file);
}

TEST(IniSettingsStore, TheDefaultFileIsUnderAppData) {
    const std::wstring file = IniSettingsStore::DefaultFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(fs::path(file).filename(), L"tavrin.ini");
    EXPECT_EQ(fs::path(file).parent_path().filename(), L"tavrin");
    EXPECT_TRUE(fs::is_directory(fs::path(file).parent_path()));
}

// Wine may have no taskbar to show it on: nothing of it may fail.
TEST(TaskbarProgress, EveryStateWithOrWithoutATaskbar) {
    TestWindow window;
    ::ShowWindow(window.hwnd(), SW_SHOWNOACTIVATE);
    // The second pass has no window at all, and there available() must be false. For the real
    // window it is not checked, since that depends on the desktop the test runs on.
    for (HWND hwnd : {window.hwnd(), static_cast<HWND>(nullptr)}) {
        TaskbarProgress taskbar(hwnd);
        if (!hwnd) {
            EXPECT_FALSE(taskbar.available());
        }
        taskbar.show(TaskbarProgress::State::Normal, 0, 100);
        taskbar.show(TaskbarProgress::State::Normal, 55, 100);
        taskbar.show(TaskbarProgress::State::Error, 55, 100);
        // A total of zero, which must not break any working out of a share.
        taskbar.show(TaskbarProgress::State::Normal, 0, 0);
        taskbar.show(TaskbarProgress::State::None);
    }
}

TEST(PathBox, ShowsTheEndOfALongPathAndTheWholeAsItsTooltip) {
    TestWindow window;
    // ES_AUTOHSCROLL lets the edit scroll sideways; at 120 pixels wide it has to, to bring the end
    // of the path into view.
    const HWND edit = window.addChild(L"EDIT", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 10, 10, 120, 22);
    PathBox box(window.hwnd(), edit);
    const std::string path = "C:\\Users\\operator\\Documents\\firmware\\station 3\\releases\\2026-12\\panel-v2.zpr";
    box.show(path);
    // A single-line edit answers with the first character it shows.
    const auto firstShown = static_cast<std::size_t>(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(firstShown, 20u) << "the path's beginning is shown, its file name cut off";
    EXPECT_EQ(box.tooltipText(), Wide(path));

    // The box is still scrolled from the long path, so showing a short one must also bring the
    // view back to character 0.
    box.show("C:\\a.zpr");  // a short one shows whole
    EXPECT_EQ(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(box.tooltipText(), L"C:\\a.zpr");
}

TEST(MinimumSize, TheWindowCannotHideAControl) {
    TestWindow window;
    // Where the controls are laid out, wherever a larger window has them now.
    const std::vector<ScreenRect> laidOut{{10, 10, 100, 20}, {250, 200, 80, 30}};  // the bottom-right button
    // Its edges reach 510, so a minimum measured from the live children would come out larger than
    // the sizes expected below.
    window.addChild(L"BUTTON", 0, 500, 500, 10, 10);  // grown with the window: not the layout
    RECT outer{}, client{};
    ::GetWindowRect(window.hwnd(), &outer);
    ::GetClientRect(window.hwnd(), &client);
    MINMAXINFO info{};
    LimitToLayout(window.hwnd(), laidOut, info);
    // The furthest right edge laid out is 250 + 80 = 330; with a margin of 10 the client area
    // needs 340. A client rectangle starts at 0, so outer width less client.right is what the
    // frame adds. The height goes the same way: 200 + 30 + 10 = 240.
    EXPECT_EQ(info.ptMinTrackSize.x, 330 + 10 + (outer.right - outer.left - client.right));
    EXPECT_EQ(info.ptMinTrackSize.y, 230 + 10 + (outer.bottom - outer.top - client.bottom));
}

// CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence one character
// more in the buffer, dropped again afterwards. The index must name an existing item: for another
// the length is CB_ERR (-1), which leaves no buffer.
std::string ComboText(HWND combo, int index) {
    std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.size() - 1);
    return Utf8(text);
}

// The dialog's combo box, unsorted: the items stand in the model's natural
// order with their model index, and the console is refused when picked.
TEST(PortListBox, DrawnFromTheModelAndTheConsoleRefused) {
    TestWindow window;
    const HWND combo = window.addChild(L"COMBOBOX", CBS_DROPDOWN | WS_VSCROLL, 10, 10, 200, 200);
    PortChoices choices([](const std::string&) { return false; });
    const PortInfo console{"COM1", "\\\\.\\COM1", "", "console", ""};
    const PortInfo adapter{"COM12", "\\\\.\\COM12", "USB Serial Port (COM12)", "", ""};
    choices.update({console, adapter});
    ShowPortChoices(combo, choices);
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // Two ports go in and nine items come out: the model offers further names of its own, COM2
    // among them.
    ASSERT_EQ(count, 9);
    for (int i = 0; i < count; ++i) {
        const auto model = PortChoiceAt(combo, i);
        ASSERT_TRUE(model.has_value());
        // Each item is checked through the model index it carries, not its position, as that index
        // is what turns a pick into a choice.
        EXPECT_EQ(ComboText(combo, i), choices.items()[*model].label);
    }
    const int current = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(PortChoiceAt(combo, current), choices.selected());
    // The console is never chosen: the next port in order is.
    EXPECT_EQ(ComboText(combo, current), "COM2");
    // Natural order puts COM12 after COM2; sorted as plain text it would come before.
    EXPECT_EQ(ComboText(combo, count - 1), "COM12 \u2014 USB Serial Port (COM12)");

    // The operator picks the console: the model says no, the box goes back.
    int consoleItem = -1;
    for (int i = 0; i < count; ++i) {
        // The space after COM1 matters: without it the prefix would match COM12 as well.
        if (ComboText(combo, i).rfind("COM1 ", 0) == 0) consoleItem = i;
    }
    ASSERT_GE(consoleItem, 0);
    ::SendMessageW(combo, CB_SETCURSEL, consoleItem, 0);
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the test asks the model itself. The
    // refusal leaves the model's choice as it was, and ShowPortSelection then puts the box back on
    // it.
    EXPECT_FALSE(choices.select(*PortChoiceAt(combo, consoleItem)));
    ShowPortSelection(combo, choices);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), current);
    // -1 is CB_ERR, the answer of CB_GETCURSEL when nothing is selected, so it can be passed
    // straight on.
    EXPECT_EQ(PortChoiceAt(combo, -1), std::nullopt);
}

TEST(PortArrivals, OnlyPortsAndTheDeviceTreeRescan) {
    DEV_BROADCAST_HDR port{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_PORT, 0};
    DEV_BROADCAST_HDR volume{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0};
    const auto of = [](DEV_BROADCAST_HDR& h) { return reinterpret_cast<LPARAM>(&h); };
    EXPECT_TRUE(PortsMayHaveChanged(DBT_DEVICEARRIVAL, of(port)));
    EXPECT_TRUE(PortsMayHaveChanged(DBT_DEVICEREMOVECOMPLETE, of(port)));
    // This event comes without a device header, so a zero lParam must still count.
    EXPECT_TRUE(PortsMayHaveChanged(DBT_DEVNODES_CHANGED, 0));
    EXPECT_FALSE(PortsMayHaveChanged(DBT_DEVICEARRIVAL, of(volume)));
    // An arrival with no header names no device type: the answer is no, and the null must not be
    // read through.
    EXPECT_FALSE(PortsMayHaveChanged(DBT_DEVICEARRIVAL, 0));
    // A query only asks whether the device may go; the port is still there.
    EXPECT_FALSE(PortsMayHaveChanged(DBT_DEVICEQUERYREMOVE, of(port)));
}

}  // namespace
}  // namespace tavrin
