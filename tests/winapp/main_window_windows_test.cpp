// SPDX-License-Identifier: MIT
// The Windows main window as its template makes it, and opening images:
// controls, texts, places and tab order read back from the live dialog; the
// port list; Open with the file dialog scripted.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tavrin_version.h"
#include "window_rig_windows.h"
#include "winapp/history_dialog_windows.h"
#include "winapp/message_box_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {
namespace {

using testing::BuildTestImage;
using testing::Pattern;

std::string WindowText(HWND window) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(window, buffer, 512);
    return Utf8(buffer);
}

TEST(WindowsMainWindow, ControlsStandWhereTheTemplatePutsThemInTabOrder) {
    WindowRig rig;
    EXPECT_EQ(WindowText(rig.hwnd()), std::string("tavrin v") + kFourPartVersion);

    struct Control {
        int id;
        const char* text;
        RECT units;  // x, y, width, height in dialog units
    };
    const std::vector<Control> controls = {
        {IDC_PORT, "COM1", {20, 13, 84, 0}},       {IDC_PRODUCT, "", {111, 12, 102, 15}},
        {IDC_IMAGE_PATH, "", {20, 35, 194, 16}},   {IDC_OPEN, "Open", {236, 34, 32, 16}},
        {IDC_SERIAL_LABEL, "&Serial", {20, 58, 26, 10}}, {IDC_SERIAL, "", {48, 56, 90, 15}},
        {IDC_IMAGE_IDENTITY, "", {142, 55, 126, 18}},
        {IDC_PROGRESS, "", {19, 76, 205, 17}},     {IDC_BAR_WORD, "", {228, 79, 40, 11}},
        {IDC_VERDICT_HEADING, "", {22, 95, 246, 8}},
        {IDC_STATIC, "", {22, 103, 246, 16}},      {IDC_VERDICT, "", {22, 120, 246, 9}},
        {IDC_DOWNLOAD, "Download", {19, 131, 57, 20}}, {IDC_TEST, "Test", {84, 131, 59, 20}},
        {IDCANCEL, "Quit", {150, 131, 59, 20}},
    };
    // The children in template order, which is the tab order: the reading order.
    std::vector<int> order;
    for (HWND child = ::GetWindow(rig.hwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        order.push_back(::GetDlgCtrlID(child));
    std::vector<int> expected;
    for (const Control& c : controls) expected.push_back(c.id);
    EXPECT_EQ(order, expected);

    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        const HWND control = rig.item(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(WindowText(control), c.text);
        // Each of the four figures converts on its own, as the dialog manager converts them.
        RECT want = c.units;
        ::MapDialogRect(rig.hwnd(), &want);
        RECT got;
        ::GetWindowRect(control, &got);
        ::MapWindowPoints(nullptr, rig.hwnd(), reinterpret_cast<POINT*>(&got), 2);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right - got.left, want.right);
        if (c.id != IDC_PORT) {  // the combo box's height is its field's; the rest is its list
            EXPECT_EQ(got.bottom - got.top, want.bottom);
        }
    }

    const auto style = [&](int id) { return ::GetWindowLongW(rig.item(id), GWL_STYLE); };
    // The list keeps the natural order the model gives it (COM2 before COM10).
    EXPECT_FALSE(style(IDC_PORT) & CBS_SORT);
    EXPECT_EQ(style(IDC_PORT) & 3, CBS_DROPDOWN);
    EXPECT_TRUE(style(IDC_PRODUCT) & ES_READONLY);
    EXPECT_TRUE(style(IDC_IMAGE_PATH) & ES_READONLY);
    for (int id : {IDC_PROGRESS, IDC_BAR_WORD, IDC_STATIC, IDC_VERDICT, IDC_VERDICT_HEADING})
        EXPECT_FALSE(style(id) & WS_TABSTOP) << id;
    EXPECT_FALSE(style(IDC_VERDICT_HEADING) & WS_VISIBLE);  // until a verdict is the previous unit's
    for (int id : {IDCANCEL, IDC_DOWNLOAD, IDC_PORT, IDC_IMAGE_PATH, IDC_OPEN, IDC_PRODUCT, IDC_TEST, IDC_SERIAL})
        EXPECT_TRUE(style(id) & WS_TABSTOP) << id;
    const LONG frame = ::GetWindowLongW(rig.hwnd(), GWL_STYLE);
    EXPECT_TRUE(frame & WS_THICKFRAME);
    // The caption's close and minimise boxes, as the Qt window has them; no
    // maximise box (the layout grows by dragging the frame).
    EXPECT_EQ(frame & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_TRUE(::GetWindowLongW(rig.hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

    EXPECT_FALSE(rig.enabled(IDC_DOWNLOAD));  // no image yet
    EXPECT_EQ(rig.focusId(), IDC_SERIAL);     // never Quit (Enter at launch would close), nor Download
    EXPECT_NE(::SendMessageW(rig.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(rig.hwnd(), WM_GETICON, ICON_SMALL, 0), 0);
}

TEST(WindowsMainWindow, ResourcesCarryTheStringsTheCodeLoads) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto load = [&](UINT id) {
        wchar_t buffer[256] = {};
        ::LoadStringW(instance, id, buffer, 256);
        return Utf8(buffer);
    };
    EXPECT_EQ(load(IDS_ABOUTBOX), "&About tavrin...");
    EXPECT_EQ(load(IDS_IMAGE_FILTER), "Firmware images (*.zpr)|*.zpr|All files (*)|*.*|");
    EXPECT_NE(::FindResourceW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON), nullptr);
    EXPECT_NE(::FindResourceW(instance, MAKEINTRESOURCEW(1), RT_MANIFEST), nullptr);
}

TEST(WindowsMainWindow, PortListHasComOneToEightAndTheMachinesPortsSorted) {
    WindowRig rig({{"COM12", "\\\\.\\COM12", "USB Serial", ""}, {"COM3", "\\\\.\\COM3", "", ""}});
    // In natural order: COM2 before COM12.
    EXPECT_EQ(rig.portItems(), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                                         "COM12 \u2014 USB Serial"}));
    EXPECT_EQ(rig.text(IDC_PORT), "COM1");
    EXPECT_EQ(rig.window->selectedPort(), "COM1");
    const struct {
        const char* typed;
        std::optional<std::string> port;
    } typedCases[] = {
        {"COM12", "COM12"},
        {"com12", "COM12"},  // a name in other letters
        {"COM12 \u2014 USB Serial", "COM12"},
        {"\\\\.\\COM12", "COM12"},
        {"COM9", std::nullopt},
        {"COM", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : typedCases) {
        SCOPED_TRACE(c.typed);
        rig.typePort(c.typed);
        EXPECT_EQ(rig.window->selectedPort(), c.port);
    }
}

TEST(WindowsMainWindow, OpenLoadsAnImageAndShowsItsPathAndProduct) {
    WindowRig rig;
    const std::string path = rig.loadImage(BuildTestImage({"VORTA M2", std::nullopt, {{0x08010000, Pattern(100)}}}));
    const wchar_t filter[] = L"Firmware images (*.zpr)\0*.zpr\0All files (*)\0*.*\0";  // and the array's own NUL ends it
    EXPECT_EQ(rig.user.filters(), std::vector<std::wstring>{std::wstring(filter, std::size(filter))});
    EXPECT_EQ(rig.text(IDC_IMAGE_PATH), path);
    EXPECT_EQ(rig.text(IDC_PRODUCT), "VORTA M2");
    EXPECT_TRUE(rig.enabled(IDC_DOWNLOAD));
    EXPECT_TRUE(rig.user.messages().empty());
}

// One character drawn black on white in `font`, as its pixels.
std::vector<std::uint32_t> Drawn(HFONT font, wchar_t character) {
    constexpr int kSize = 40;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = ::SelectObject(dc, font);
    RECT all{0, 0, kSize, kSize};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutW(dc, 2, 2, &character, 1);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> drawn(pixels, pixels + kSize * kSize);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return drawn;
}

// Each of "文件出错"'s characters drawn in `font`: not the box drawn for a
// character no font has, and not all alike.
void ExpectGlyphsOfFileError(HFONT font) {
    const std::vector<std::uint32_t> missing = Drawn(font, L'\xFFFF');
    const std::wstring text = L"\x6587\x4EF6\x51FA\x9519";  // 文件出错
    std::vector<std::vector<std::uint32_t>> glyphs;
    for (const wchar_t c : text) {
        glyphs.push_back(Drawn(font, c));
        EXPECT_NE(glyphs.back(), missing) << "U+" << std::hex << int(c) << " is drawn as a box";
    }
    for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_NE(glyphs[i], glyphs[0]) << i;
}

// "文件出错" on the status line and in its box, in the fonts the window
// gives them: the program carries the glyphs, so they show on a system
// without a Chinese font too (ctest runs this once where wine sees none).
TEST(WindowsMainWindow, ChineseTextShowsItsGlyphsNotBoxes) {
    WindowRig rig;
    const std::string path = rig.loadImage(BuildTestImage({"FIRST", std::nullopt, {{0x08010000, Pattern(100)}}}));
    // The image changes after it was checked: the start is refused with "文件出错".
    testing::Bytes other = BuildTestImage({"OTHER", std::nullopt, {{0x08010000, Pattern(200)}}});
    {
        std::ofstream file(std::filesystem::path(Wide(path)), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.window->controller().state() == WindowState::Idle && rig.idle(); }));
    ASSERT_EQ(rig.text(IDC_STATIC).rfind("\xe6\x96\x87\xe4\xbb\xb6\xe5\x87\xba\xe9\x94\x99: ", 0), 0u)
        << rig.text(IDC_STATIC);
    ExpectGlyphsOfFileError(reinterpret_cast<HFONT>(::SendMessageW(rig.item(IDC_STATIC), WM_GETFONT, 0, 0)));
    // The same words in English on the line under them.
    ASSERT_FALSE(rig.user.details().empty());
    EXPECT_EQ(rig.user.details().back().rfind("File error\n\n", 0), 0u) << rig.user.details().back();

    // The real box, read by a helper thread while it is up, then answered.
    HFONT boxFont = nullptr;
    std::wstring boxText;
    std::thread reader([&] {
        for (int i = 0; i < 500 && !boxFont; ++i) {
            const HWND box = ::FindWindowW(L"#32770", L"tavrin");
            if (box && ::IsWindowVisible(box)) {
                const HWND text = ::GetDlgItem(box, 0xFFFF);
                boxFont = reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0));
                wchar_t shown[256] = {};
                ::GetWindowTextW(text, shown, 256);
                boxText = shown;
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            ::Sleep(10);
        }
    });
    ShowMessageBox(rig.hwnd(), "\xe6\x96\x87\xe4\xbb\xb6\xe5\x87\xba\xe9\x94\x99", MessageButtons::Ok,
                   "File error\n\nthe image has changed since it was checked");
    reader.join();
    ASSERT_NE(boxFont, nullptr);
    EXPECT_EQ(boxText.substr(0, 4), L"\x6587\x4EF6\x51FA\x9519");
    ExpectGlyphsOfFileError(boxFont);
}

TEST(WindowsMainWindow, F1AndTheAboutCommandShowTheAboutBox) {
    WindowRig rig;
    // The About box is modal: a helper thread looks for it and closes it.
    const auto closeAboutBox = [] {
        for (int i = 0; i < 500; ++i) {
            const HWND box = ::FindWindowW(L"#32770", L"About tavrin");
            if (box && ::IsWindowVisible(box)) {
                wchar_t line[64] = {};
                ::GetDlgItemTextW(box, IDC_STATIC, line, 64);
                const bool right = std::wstring(line) == Wide(std::string("tavrin, Version ") + kVersion);
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                return right;
            }
            ::Sleep(10);
        }
        return false;
    };
    for (const char* way : {"F1", "system command"}) {
        SCOPED_TRACE(way);
        bool shown = false;
        std::thread closer([&] { shown = closeAboutBox(); });
        if (std::string(way) == "F1") {
            ::SetFocus(rig.item(IDC_TEST));
            ::PostMessageW(rig.item(IDC_TEST), WM_KEYDOWN, VK_F1, 0);
            rig.pumpFor(std::chrono::milliseconds(50));
        } else {
            ::SendMessageW(rig.hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        }
        closer.join();
        EXPECT_TRUE(shown);
        rig.pumpUntil([] { return !::FindWindowW(L"#32770", L"About tavrin"); }, std::chrono::seconds(5));
    }
}

// "History…" in the system menu opens the records' window over the main
// window, which waits, centred on it; under wine, which has no
// winsqlite3.dll, a line of its own says why the list is empty.
TEST(WindowsMainWindow, TheHistoryCommandShowsTheRecordsWindow) {
    WindowRig rig;
    bool shown = false;
    bool ownerWaited = false;
    bool noteShown = false;
    wchar_t note[512] = {};
    RECT frame{}, ownerFrame{};
    std::thread closer([&] {
        for (int i = 0; i < 500 && !shown; ++i) {
            const HWND history = ::FindWindowW(L"tavrinHistoryWindow", nullptr);
            if (history && ::IsWindowVisible(history)) {
                shown = true;
                ownerWaited = !::IsWindowEnabled(rig.hwnd());
                const HWND line = ::GetDlgItem(history, kHistoryNoteId);
                noteShown = line && ::IsWindowVisible(line);
                ::SendMessageW(line, WM_GETTEXT, std::size(note), reinterpret_cast<LPARAM>(note));
                ::GetWindowRect(history, &frame);
                ::GetWindowRect(rig.hwnd(), &ownerFrame);
                ::PostMessageW(history, WM_CLOSE, 0, 0);
            }
            ::Sleep(10);
        }
    });
    ::SendMessageW(rig.hwnd(), WM_SYSCOMMAND, IDM_HISTORY, 0);
    closer.join();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ownerWaited);
    EXPECT_TRUE(::IsWindowEnabled(rig.hwnd()));
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(std::wstring(note).rfind(L"Records are unavailable: this Windows has no winsqlite3.dll", 0), 0u)
        << Utf8(note);
    // Centred on the main window, where the screen leaves room for that.
    EXPECT_NEAR((frame.left + frame.right) / 2, (ownerFrame.left + ownerFrame.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (ownerFrame.top + ownerFrame.bottom) / 2, 1);
}

}  // namespace
}  // namespace tavrin::wintest
