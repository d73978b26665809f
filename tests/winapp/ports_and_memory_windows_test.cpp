// SPDX-License-Identifier: MIT
// The Windows window's port list as the combo box draws it (its drop-down as
// wide as the widest label, the field showing a pick, empty once the port
// went); and what the window remembers across a restart, in an INI file of
// the test's own. The rules themselves (holding, the console, an image gone
// or damaged) are the controller's, tested in tests/window.

#include <gtest/gtest.h>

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

// The combo box shows the mark the controller gives, and the window starts
// on the first port that has a device, whatever was remembered.
TEST(WindowsPortList, PortsWithNoDeviceAreMarkedAndNotPreselected) {
    IniFile ini;
    ini.store()->setValue("port", "COM1");
    std::vector<PortInfo> ports;
    for (const int number : {1, 2}) {
        ports.push_back({"COM" + std::to_string(number), "\\\\.\\COM" + std::to_string(number), "", ""});
        ports.back().noDevice = true;
    }
    WindowRig rig(ports, ini.store());
    const std::vector<std::string> items = rig.portItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "COM1 \u2014 no device");
    EXPECT_EQ(items[1], "COM2 \u2014 no device");
    EXPECT_EQ(items[2], "COM3");
    EXPECT_EQ(rig.window->selectedPort(), "COM3");
    EXPECT_EQ(rig.text(IDC_PORT), "COM3");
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

}  // namespace
}  // namespace tavrin::wintest
