// SPDX-License-Identifier: MIT
// The Windows window's port list following devices as Windows reports them,
// held still while a download runs; and what the window remembers across a
// restart, in an INI file of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "window_rig_windows.h"
#include "winapp/ini_settings_store_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {
namespace {

namespace fs = std::filesystem;
using testing::BuildTestImage;
using testing::Pattern;

const PortInfo kAdapter{"COM12", "\\\\.\\COM12", "USB Serial", ""};
const char* const kAdapterLabel = "COM12 \u2014 USB Serial";

bool Lists(const WindowRig& rig, const std::string& label) {
    const std::vector<std::string> items = rig.portItems();
    return std::find(items.begin(), items.end(), label) != items.end();
}

bool IdleAgain(WindowRig& rig) {
    return rig.pumpUntil([&] {
        return rig.window->controller().state() == WindowState::Idle && !rig.window->engine().IsBusy();
    });
}

// An INI file under a folder of the test's own, gone with it.
struct IniFile {
    IniFile() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~IniFile() { fs::remove_all(folder); }
    std::unique_ptr<SettingsStore> store() const { return std::make_unique<IniSettingsStore>(path().wstring()); }
    fs::path path() const { return folder / "tavrin.ini"; }
    std::string text() const {
        std::ifstream in(path());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // An image beside the settings, kept while they are.
    std::string image(const std::string& name) const {
        const testing::Bytes bytes = BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(300)}}});
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (folder / name).string();
    }
    fs::path folder = fs::temp_directory_path() / ("tavrin-settings-" + std::to_string(::GetCurrentProcessId()));
};

TEST(WindowsPortList, TheDropDownShowsTheWidestLabelWhole) {
    WindowRig rig;
    const PortInfo longName{"COM14", "\\\\.\\COM14", "USB Serial Converter A with a long product text", ""};
    rig.changeMachinePorts({longName});
    HWND combo = rig.item(IDC_PORT);
    const std::wstring label = Wide(PortChoiceLabel(longName));
    HDC dc = ::GetDC(combo);
    const HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(combo, WM_GETFONT, 0, 0)));
    SIZE size{};
    ASSERT_TRUE(::GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size));
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(combo, dc);
    RECT field{};
    ::GetWindowRect(combo, &field);
    ASSERT_GT(size.cx, field.right - field.left) << "the label fits the field: nothing shown";
    EXPECT_GE(::SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), size.cx);
}

TEST(WindowsPortList, FollowsDevicesWhileIdleKeepingTheSelectionAndHoldsWhileBusy) {
    WindowRig rig;
    rig.selectPort("COM2");
    rig.changeMachinePorts({kAdapter});
    EXPECT_TRUE(Lists(rig, kAdapterLabel));
    EXPECT_EQ(rig.window->selectedPort(), "COM2");
    EXPECT_EQ(rig.text(IDC_PORT), "COM2");

    rig.loadImage(BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(300)}}}));
    rig.clock->hold(true);
    rig.click(IDC_DOWNLOAD);
    ASSERT_TRUE(rig.awaitHeldWait());
    ASSERT_TRUE(rig.busy());
    rig.changeMachinePorts({});
    EXPECT_TRUE(Lists(rig, kAdapterLabel)) << "the list changed under a running download";

    rig.clock->hold(false);
    rig.clock->release();
    ASSERT_TRUE(IdleAgain(rig));
    // What came meanwhile shows at the end; the run's port is still selected.
    EXPECT_FALSE(Lists(rig, kAdapterLabel));
    EXPECT_EQ(rig.window->selectedPort(), "COM2");
}

TEST(WindowsPortList, APickedPortThatGoesLeavesNothingSelectedUntilItComesBack) {
    WindowRig rig;
    rig.changeMachinePorts({kAdapter});
    rig.selectPort(kAdapterLabel);
    ASSERT_EQ(rig.window->selectedPort(), "COM12");
    rig.changeMachinePorts({});
    // No other port takes its place: a Download meant for its unit must not reach another.
    EXPECT_EQ(rig.window->selectedPort(), std::nullopt);
    EXPECT_EQ(rig.text(IDC_PORT), "");
    rig.changeMachinePorts({kAdapter});
    EXPECT_EQ(rig.window->selectedPort(), "COM12");
    EXPECT_EQ(rig.text(IDC_PORT), kAdapterLabel);
}

TEST(WindowsRemembered, ARestartBringsBackThePortAndTheImage) {
    IniFile ini;
    std::string image;
    {
        WindowRig rig({kAdapter}, ini.store());
        image = ini.image("last.zpr");
        rig.user.chooseFiles({Wide(image)});
        rig.click(IDC_OPEN);
        rig.selectPort(kAdapterLabel);
        // Saved when a run starts: a Test counts too.
        rig.click(IDC_TEST);
        ASSERT_TRUE(IdleAgain(rig));
        rig.click(IDCANCEL);
        ASSERT_TRUE(rig.window->IsClosed());
    }
    EXPECT_NE(ini.text().find("port=COM12"), std::string::npos) << ini.text();
    EXPECT_NE(ini.text().find("frame="), std::string::npos) << ini.text();

    WindowRig rig({kAdapter}, ini.store());
    EXPECT_EQ(rig.window->selectedPort(), "COM12");
    EXPECT_EQ(rig.text(IDC_PORT), kAdapterLabel);
    EXPECT_EQ(rig.text(IDC_IMAGE_PATH), image);
    EXPECT_EQ(rig.text(IDC_PRODUCT), "PLAIN");
    EXPECT_TRUE(rig.enabled(IDC_DOWNLOAD));
    EXPECT_TRUE(rig.user.messages().empty());
}

TEST(WindowsRemembered, AnImageGoneOrDamagedIsSkippedWithoutABox) {
    for (bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "gone" : "damaged");
        IniFile ini;
        const fs::path kept = ini.image("last.zpr");
        IniSettingsStore(ini.path().wstring()).setValue("image", kept.string());
        if (gone) {
            fs::remove(kept);
        } else {
            std::fstream file(kept, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(40);
            file.write("\xFF\xFF", 2);
        }
        WindowRig rig({}, ini.store());
        EXPECT_TRUE(rig.user.messages().empty());
        EXPECT_EQ(rig.text(IDC_IMAGE_PATH), "");
        EXPECT_FALSE(rig.enabled(IDC_DOWNLOAD));
    }
}

}  // namespace
}  // namespace tavrin::wintest
