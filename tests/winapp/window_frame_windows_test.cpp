// SPDX-License-Identifier: MIT
// The Windows main window's frame and what reaches it from outside the
// dialog: files dropped from Explorer, a long path in its box, its smallest
// size, where it opens and what its taskbar button is told.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <commctrl.h>

#include <filesystem>
#include <map>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "window_rig_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {
namespace {

namespace fs = std::filesystem;
using testing::BuildTestImage;
using testing::Pattern;

testing::Bytes Image(const char* product) {
    return BuildTestImage({product, std::nullopt, {{0x08010000, Pattern(1500, 1)}}});
}

// A folder of its own for the test's files, gone with the test.
class TestFolder {
public:
    explicit TestFolder(const std::string& name)
        : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::GetCurrentProcessId()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Writes `bytes` as `name` (folders made on the way); returns its full path.
    std::string write(const std::string& name, const testing::Bytes& bytes) const {
        const fs::path file = path_ / fs::path(Wide(name));
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return Utf8(file.wstring());
    }

private:
    fs::path path_;
};

void Drop(WindowRig& rig, const std::vector<std::string>& files) { rig.drop(files); }

TEST(WindowsDrop, OneFileOpensAsOpenWouldOnlyWhileIdle) {
    struct Case {
        const char* name;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"one image", true},         {"one file of another name", true}, {"two images", false},
        {"a folder", false},         {"a file that is gone", false},     {"one image while a download runs", false},
    };
    const TestFolder folder("tavrin-drop");
    const std::string first = folder.write("first.zpr", Image("FIRST"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        WindowRig rig;
        EXPECT_TRUE(::GetWindowLongW(rig.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
        // A path past the ANSI code page: the drop's wide path is kept.
        const std::string dropped = folder.write(
            name == "one file of another name" ? "\xe5\x9b\xba\xe4\xbb\xb6 second.bin" : "\xe5\x9b\xba\xe4\xbb\xb6 second.zpr",
            Image("SECOND"));
        std::string shownBefore;
        if (name == "one image while a download runs") {
            shownBefore = rig.loadImage(Image("FIRST"));
            rig.clock->hold(true);
            rig.click(IDC_DOWNLOAD);
            ASSERT_TRUE(rig.awaitHeldWait());
        }
        if (name == "two images")
            Drop(rig, {first, dropped});
        else if (name == "a folder")
            Drop(rig, {Utf8(folder.path().wstring())});
        else if (name == "a file that is gone")
            Drop(rig, {Utf8((folder.path() / L"gone.zpr").wstring())});
        else
            Drop(rig, {dropped});

        EXPECT_EQ(rig.text(IDC_IMAGE_PATH), c.opens ? dropped : shownBefore);
        EXPECT_EQ(rig.window->imagePath(), c.opens ? dropped : shownBefore);
        EXPECT_EQ(rig.text(IDC_PRODUCT), c.opens ? "SECOND" : shownBefore.empty() ? "" : "FIRST");
        EXPECT_EQ(rig.enabled(IDC_DOWNLOAD), c.opens || !shownBefore.empty());
        EXPECT_TRUE(rig.user.messages().empty());
        if (!shownBefore.empty()) {
            rig.clock->hold(false);
            rig.clock->release();
            ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle; }));
            EXPECT_EQ(rig.text(IDC_IMAGE_PATH), shownBefore);
        }
    }
}

// The text of the tooltip the dialog shows over `control`, read from the
// tooltip window the thread made for it.
std::string TooltipOver(HWND dialog, HWND control) {
    struct Search {
        HWND dialog;
        HWND control;
        std::wstring text;
        bool found = false;
    } search{dialog, control, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t kind[64] = {};
            ::GetClassNameW(window, kind, 64);
            if (std::wstring(kind) != TOOLTIPS_CLASSW || ::GetWindow(window, GW_OWNER) != s.dialog) return TRUE;
            std::wstring text(1024, L'\0');
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = s.dialog;
            tool.uId = reinterpret_cast<UINT_PTR>(s.control);
            // The dialog has a tooltip for each of several controls: this one's.
            if (!::SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return TRUE;
            tool.lpszText = text.data();
            ::SendMessageW(window, TTM_GETTEXTW, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(&tool));
            text.resize(::wcslen(text.c_str()));
            s.text = text;
            s.found = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.found) << "no tooltip over the control";
    return Utf8(search.text);
}

TEST(WindowsFrame, ALongPathShowsItsEndAndTheWholeAsTooltip) {
    const TestFolder folder("tavrin-long-path");
    const std::string path = folder.write(
        "station 3\\releases\\2026-12\\line four\\final build\\\xe5\x9b\xba\xe4\xbb\xb6 panel-v2.zpr", Image("LONG"));
    WindowRig rig;
    rig.user.chooseFiles({Wide(path)});
    rig.click(IDC_OPEN);
    ASSERT_EQ(rig.text(IDC_IMAGE_PATH), path);
    const HWND box = rig.item(IDC_IMAGE_PATH);
    const auto length = static_cast<WPARAM>(Wide(path).size());
    RECT client{};
    ::GetClientRect(box, &client);
    // A single-line edit answers with the first character it shows, and
    // where it draws a character (-1 when not shown).
    EXPECT_GT(::SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the path fits: no test of its end";
    const LRESULT last = ::SendMessageW(box, EM_POSFROMCHAR, length - 1, 0);
    EXPECT_NE(last, -1);
    EXPECT_GE(static_cast<short>(LOWORD(last)), 0);
    EXPECT_LT(static_cast<short>(LOWORD(last)), client.right) << "the file name is cut off";
    EXPECT_EQ(TooltipOver(rig.hwnd(), box), path);

    // The next image's path replaces it in both.
    const std::string shorter = folder.write("b.zpr", Image("SHORT"));
    rig.user.chooseFiles({Wide(shorter)});
    rig.click(IDC_OPEN);
    EXPECT_EQ(TooltipOver(rig.hwnd(), box), shorter);
}

TEST(WindowsFrame, TheSmallestSizeKeepsEveryControlInView) {
    WindowRig rig;
    MINMAXINFO info{};
    ::SendMessageW(rig.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT frame{}, client{};
    ::GetWindowRect(rig.hwnd(), &frame);
    ::GetClientRect(rig.hwnd(), &client);
    const int borderWidth = (frame.right - frame.left) - client.right;
    const int borderHeight = (frame.bottom - frame.top) - client.bottom;
    ASSERT_GT(info.ptMinTrackSize.x, borderWidth);
    ASSERT_GT(info.ptMinTrackSize.y, borderHeight);
    // It opens no smaller than that.
    EXPECT_GE(frame.right - frame.left, info.ptMinTrackSize.x);
    EXPECT_GE(frame.bottom - frame.top, info.ptMinTrackSize.y);
    for (int id : {IDCANCEL, IDC_DOWNLOAD, IDC_TEST, IDC_OPEN, IDC_PORT, IDC_IMAGE_PATH, IDC_PRODUCT, IDC_PROGRESS}) {
        SCOPED_TRACE(id);
        RECT control{};
        ::GetWindowRect(rig.item(id), &control);
        ::MapWindowPoints(HWND_DESKTOP, rig.hwnd(), reinterpret_cast<POINT*>(&control), 2);
        EXPECT_LE(control.right, info.ptMinTrackSize.x - borderWidth);
        if (id != IDC_PORT) {  // the combo box's rectangle holds its closed list
            EXPECT_LE(control.bottom, info.ptMinTrackSize.y - borderHeight);
        }
    }
}

TEST(WindowsFrame, OpensCentredOnThePrimaryScreen) {
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    WindowRig rig;
    RECT frame{};
    ::GetWindowRect(rig.hwnd(), &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    EXPECT_LE(std::abs(frame.left - (work.left + (work.right - work.left - width) / 2)), 1) << frame.left;
    EXPECT_LE(std::abs(frame.top - (work.top + (work.bottom - work.top - height) / 2)), 1) << frame.top;
}

// The button itself may be missing under wine: what the window tells it is read.
TEST(WindowsFrame, TheTaskbarButtonFollowsADownload) {
    WindowRig rig;
    EXPECT_EQ(rig.window->taskbarShown(), TaskbarShown{});
    rig.loadImage(Image("PLAIN"));
    rig.clock->hold(true);
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.awaitHeldWait());
    const int range = int(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0));
    const int position = int(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETPOS, 0, 0));
    const TaskbarShown running = rig.window->taskbarShown();
    EXPECT_EQ(running.state, TaskbarShown::State::Normal);
    EXPECT_EQ(running.total, std::uint64_t(range));
    EXPECT_EQ(running.done, std::uint64_t(position));
    rig.clock->hold(false);
    rig.clock->release();
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle; }));
    EXPECT_EQ(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    EXPECT_EQ(rig.window->taskbarShown(), TaskbarShown{});
}

// How a run ended, read back from the bar (its state: an unthemed wine
// draws no colour) and the word beside it, which needs no colour at all.
TEST(WindowsFrame, TheBarsStateAndWordSayHowTheRunEnded) {
    struct Case {
        const char* name;
        void (*end)(WindowRig& rig);
        LRESULT state;
        const char* word;
    };
    const Case cases[] = {
        {"complete", [](WindowRig&) {}, PBST_NORMAL, "COMPLETE"},
        {"a write that fails", [](WindowRig& rig) { rig.port->failWrite(3); }, PBST_ERROR, "FAILED"},
        {"cancelled",
         [](WindowRig& rig) {
             rig.clock->hold(true);
             rig.user.answer(MessageAnswer::Ok);  // "STOP?"
         },
         PBST_ERROR, "STOPPED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.loadImage(Image("PLAIN"));
        EXPECT_EQ(rig.text(IDC_BAR_WORD), "");
        EXPECT_EQ(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETSTATE, 0, 0), PBST_NORMAL);
        c.end(rig);
        rig.click(IDC_DOWNLOAD);
        if (std::string(c.name) == "cancelled") {
            ASSERT_TRUE(rig.awaitHeldWait());
            rig.time.advance(std::chrono::seconds(1));
            rig.click(IDC_DOWNLOAD);  // Cancel, and "STOP?" answered Ok
            rig.clock->hold(false);
            rig.clock->release();
        }
        ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
        EXPECT_EQ(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETSTATE, 0, 0), c.state);
        EXPECT_EQ(rig.text(IDC_BAR_WORD), c.word);
        // The next start clears both.
        rig.clock->hold(true);
        rig.time.advance(std::chrono::seconds(1));
        rig.click(IDC_DOWNLOAD);
        ASSERT_TRUE(rig.awaitHeldWait());
        EXPECT_EQ(::SendMessageW(rig.item(IDC_PROGRESS), PBM_GETSTATE, 0, 0), PBST_NORMAL);
        EXPECT_EQ(rig.text(IDC_BAR_WORD), "");
        rig.clock->hold(false);
        rig.clock->release();
        ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle; }));
    }
}

// The status line wraps over two lines; its tooltip holds all of it.
TEST(WindowsFrame, TheStatusLinesTooltipHoldsItsWholeText) {
    WindowRig rig;
    rig.typePort("COM9");
    rig.loadImage(Image("PLAIN"));
    rig.click(IDC_DOWNLOAD);  // refused: no such port
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
    const std::string status = rig.text(IDC_STATIC);
    ASSERT_EQ(status.rfind("Open CommPort Fail: ", 0), 0u) << status;
    EXPECT_EQ(TooltipOver(rig.hwnd(), rig.item(IDC_STATIC)), status);
    // The status static lets the mouse reach its tooltip.
    EXPECT_TRUE(::GetWindowLongW(rig.item(IDC_STATIC), GWL_STYLE) & SS_NOTIFY);
}

// A larger window gives its room to the path, the product, the bar and the
// status line (in height too); Open and the bar's word keep to the right,
// the verdict's line and the buttons to the bottom; and it can be made small
// again, down to its layout.
TEST(WindowsFrame, ThePathBarAndStatusLineGrowWithTheWindow) {
    WindowRig rig;
    const auto place = [&](int id) {
        RECT r{};
        ::GetWindowRect(rig.item(id), &r);
        ::MapWindowPoints(HWND_DESKTOP, rig.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const int ids[] = {IDC_PORT, IDC_PRODUCT, IDC_IMAGE_PATH, IDC_OPEN, IDC_SERIAL, IDC_PROGRESS, IDC_BAR_WORD,
                       IDC_STATIC, IDC_VERDICT, IDC_DOWNLOAD, IDCANCEL};
    std::map<int, RECT> before;
    for (const int id : ids) before[id] = place(id);
    MINMAXINFO smallest{};
    ::SendMessageW(rig.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&smallest));
    RECT frame{};
    ::GetWindowRect(rig.hwnd(), &frame);
    const int dx = 240, dy = 90;
    ::SetWindowPos(rig.hwnd(), nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER);
    rig.pumpFor(std::chrono::milliseconds(50));
    const auto width = [](const RECT& r) { return r.right - r.left; };
    const auto height = [](const RECT& r) { return r.bottom - r.top; };
    for (const int id : {IDC_PRODUCT, IDC_IMAGE_PATH, IDC_PROGRESS, IDC_STATIC, IDC_VERDICT}) {
        EXPECT_EQ(width(place(id)), width(before[id]) + dx) << id;
        EXPECT_EQ(place(id).left, before[id].left) << id;
    }
    EXPECT_EQ(height(place(IDC_STATIC)), height(before[IDC_STATIC]) + dy);
    for (const int id : {IDC_OPEN, IDC_BAR_WORD}) {
        EXPECT_EQ(place(id).left, before[id].left + dx) << id;
        EXPECT_EQ(place(id).top, before[id].top) << id;
    }
    for (const int id : {IDC_VERDICT, IDC_DOWNLOAD, IDCANCEL}) EXPECT_EQ(place(id).top, before[id].top + dy) << id;
    for (const int id : {IDC_PORT, IDC_SERIAL}) {
        const RECT now = place(id);
        EXPECT_TRUE(::EqualRect(&now, &before[id])) << id;
    }
    EXPECT_LT(place(IDC_STATIC).bottom, place(IDC_VERDICT).top);
    EXPECT_LT(place(IDC_VERDICT).bottom, place(IDCANCEL).top);

    // Its smallest size is still the layout's, and back at it every control is where it was.
    MINMAXINFO grown{};
    ::SendMessageW(rig.hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&grown));
    EXPECT_EQ(grown.ptMinTrackSize.x, smallest.ptMinTrackSize.x);
    EXPECT_EQ(grown.ptMinTrackSize.y, smallest.ptMinTrackSize.y);
    ::SetWindowPos(rig.hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    rig.pumpFor(std::chrono::milliseconds(50));
    for (const int id : ids) {
        const RECT now = place(id);
        EXPECT_TRUE(::EqualRect(&now, &before[id])) << id;
    }
}

// The About box opens centred on the main window, wherever that is.
TEST(WindowsFrame, TheAboutBoxOpensCentredOnTheWindow) {
    WindowRig rig;
    ::SetWindowPos(rig.hwnd(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT owner{};
    ::GetWindowRect(rig.hwnd(), &owner);
    RECT box{};
    bool shown = false;
    std::thread closer([&] {
        for (int i = 0; i < 500 && !shown; ++i) {
            const HWND about = ::FindWindowW(L"#32770", L"About tavrin");
            if (about && ::IsWindowVisible(about)) {
                ::GetWindowRect(about, &box);
                shown = true;
                ::PostMessageW(about, WM_COMMAND, IDOK, 0);
            }
            ::Sleep(10);
        }
    });
    ::SendMessageW(rig.hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    closer.join();
    ASSERT_TRUE(shown);
    const auto centreX = [](const RECT& r) { return (r.left + r.right) / 2; };
    const auto centreY = [](const RECT& r) { return (r.top + r.bottom) / 2; };
    EXPECT_LE(std::abs(centreX(box) - centreX(owner)), 1) << box.left << " in " << owner.left;
    EXPECT_LE(std::abs(centreY(box) - centreY(owner)), 1) << box.top << " in " << owner.top;
}

}  // namespace
}  // namespace tavrin::wintest
