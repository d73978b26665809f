// SPDX-License-Identifier: MIT
// The port list and what the window remembers, as the controller runs them
// for both windows, on a fake view with a settings store in memory: the list
// following the machine's ports, held still by a run, text typed into its
// field, the console; and a restart bringing back port, image, folder and
// place, the image read once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_window_view.h"
#include "map_settings_store.h"
#include "support/bytes_read.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/long_path_image.h"
#include "support/test_image.h"
#include "window/window_controller.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

const char* const kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// The same adapter under whatever tty number the kernel gave it.
PortInfo Adapter(const std::string& tty) {
    return {"/dev/" + tty, "/dev/" + tty, "FT232R USB UART", "", kById};
}

struct Rig {
    // `remembered`: the settings as the last run left them.
    explicit Rig(std::map<std::string, std::string> remembered = {}) {
        auto owned = std::make_unique<MapSettingsStore>();
        owned->values = std::move(remembered);
        settings = owned.get();
        controller = std::make_unique<WindowController>(view, port, clock, nullptr, std::move(owned),
                                                        [](const std::string&) { return false; });
    }
    ~Rig() {
        clock.hold(false);
        controller->Shutdown();
    }
    // The list's item whose label starts with `text`, picked by the operator.
    void pick(const std::string& text) {
        for (std::size_t i = 0; i < view.portLabels().size(); ++i) {
            if (view.portLabels()[i].rfind(text, 0) == 0) {
                view.pickItem(i);
                controller->OnPortPicked(i);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text;
    }
    std::string image(const std::string& product = "PLAIN", std::size_t size = 300) {
        files.push_back(std::make_unique<TempImageFile>(
            BuildTestImage({product, std::nullopt, {{0x08010000, Pattern(size, 3)}}})));
        return files.back()->path();
    }
    void open(const std::string& path) {
        view.user.chooseFiles({path});
        controller->OnBnClickedOpen();
    }
    bool idleAgain() {
        return view.pumpUntil([&] { return !controller->engine().IsBusy() && controller->state() == WindowState::Idle; });
    }

    VirtualClock time;
    GatedClock clock{time};
    FakeSerialPort port{&time};
    FakeWindowView view;
    MapSettingsStore* settings = nullptr;
    std::unique_ptr<WindowController> controller;
    std::vector<std::unique_ptr<TempImageFile>> files;
};

TEST(WindowPorts, TheListFollowsTheMachineWhileIdleKeepingTheOperatorsChoice) {
    Rig rig;
    rig.controller->Start({});
    ASSERT_EQ(rig.view.portLabels().size(), 8u);
    EXPECT_EQ(rig.controller->selectedPort(), "COM1") << "the first port when nothing is remembered";
    rig.pick("COM3");

    rig.controller->OnPortsChanged({Adapter("ttyUSB0")});
    EXPECT_EQ(rig.view.portLabels().size(), 9u);
    EXPECT_EQ(rig.view.portFieldText(), "COM3");
    EXPECT_EQ(rig.controller->selectedPort(), "COM3");

    rig.pick("/dev/ttyUSB0");
    EXPECT_EQ(rig.controller->selectedPort(), "/dev/ttyUSB0");
    // The chosen port is gone, and no other takes its place: the field is
    // empty and Download would go nowhere, until the adapter is back, under
    // another tty number.
    rig.controller->OnPortsChanged({});
    EXPECT_EQ(rig.view.portLabels().size(), 8u);
    EXPECT_EQ(rig.view.portFieldText(), "");
    EXPECT_EQ(rig.controller->selectedPort(), std::nullopt);
    rig.controller->OnPortsChanged({Adapter("ttyUSB1")});
    EXPECT_EQ(rig.view.portFieldText(), "/dev/ttyUSB1");
    EXPECT_EQ(rig.controller->selectedPort(), "/dev/ttyUSB1");

    // The same ports again draw nothing.
    const int drawn = rig.view.portListsDrawn();
    rig.controller->OnPortsChanged({Adapter("ttyUSB1")});
    EXPECT_EQ(rig.view.portListsDrawn(), drawn);
}

TEST(WindowPorts, ARunHoldsTheListStillAndItTakesWhatChangedAtTheEnd) {
    Rig rig;
    rig.controller->Start({});
    rig.open(rig.image());
    rig.pick("COM2");
    rig.clock.hold(true);
    rig.controller->OnBnClickedDownload();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return rig.clock.awaitHeldWait(std::chrono::milliseconds(0)); }));

    const int drawn = rig.view.portListsDrawn();
    rig.controller->OnPortsChanged({Adapter("ttyUSB0")});
    EXPECT_EQ(rig.view.portListsDrawn(), drawn);
    EXPECT_EQ(rig.view.portLabels().size(), 8u);

    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.view.portLabels().size(), 9u) << "what came meanwhile shows at the end";
    EXPECT_EQ(rig.view.portFieldText(), "COM2") << "the run's port still selected";
}

// Text typed into the field is the port a start takes when it names one, and
// stays in the field while the list is drawn again under it: also when an
// item is current but the field says something else (edited).
TEST(WindowPorts, TypedTextStaysOverARedrawAndNamesThePortAStartUses) {
    struct Case {
        const char* typed;
        std::optional<std::string> port;
    };
    const Case cases[] = {
        {"com3", "COM3"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"FT232R USB UART", std::nullopt},
        {"COM9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Rig rig;
        rig.controller->Start({Adapter("ttyUSB0")});
        rig.view.selectPort(c.typed);
        EXPECT_EQ(rig.controller->selectedPort(), c.port);
        rig.controller->OnPortsChanged({Adapter("ttyUSB0"), {"/dev/ttyACM0", "/dev/ttyACM0", "", ""}});
        EXPECT_EQ(rig.view.portLabels().size(), 10u);
        EXPECT_EQ(rig.view.portFieldText(), c.typed);
        EXPECT_EQ(rig.controller->selectedPort(), c.port);
    }
    // A typed text that names no port: Download and Test say why.
    Rig rig;
    rig.controller->Start({});
    rig.open(rig.image());
    rig.view.selectPort("COM9");
    rig.controller->OnBnClickedDownload();
    rig.time.advance(kPressGuard);
    rig.controller->OnBnClickedTest();
    ASSERT_EQ(rig.view.messages().size(), 2u);
    for (const ShownMessage& m : rig.view.messages()) {
        EXPECT_EQ(m.text, "Open CommPort Fail");
        EXPECT_EQ(m.detail, "No port is selected.");
    }
    EXPECT_EQ(rig.port.opens(), 0);
}

TEST(WindowPorts, TheConsoleIsNeitherPreselectedNorPicked) {
    // COM1 is the machine's console; it was remembered (a file edited by hand).
    Rig rig(std::map<std::string, std::string>{{"port", "COM1"}});
    rig.controller->Start({{"COM1", "/dev/ttyS0", "", "ttyS0"}});
    EXPECT_EQ(rig.controller->selectedPort(), "COM2");
    rig.pick("COM1");
    EXPECT_EQ(rig.view.portFieldText(), "COM2") << "the model's choice shown again";
    EXPECT_EQ(rig.controller->selectedPort(), "COM2");
}

// A port with nothing behind it is listed, marked, and never chosen for the
// operator: not at start, not from memory, not after a change. Picked on
// purpose, it stays the operator's choice.
TEST(WindowPorts, APortWithNoDeviceIsMarkedAndNeverPreselected) {
    const auto noDevice = [](int number, bool none = true) {
        PortInfo port{"COM" + std::to_string(number), "/dev/ttyS" + std::to_string(number - 1), "", ""};
        port.noDevice = none;
        return port;
    };
    // COM2 was remembered; now neither it nor COM1 has a device behind it.
    Rig rig(std::map<std::string, std::string>{{"port", "COM2"}});
    rig.controller->Start({noDevice(1), noDevice(2)});
    EXPECT_EQ(rig.view.portLabels().at(0), "COM1 (/dev/ttyS0) \u2014 no device");
    EXPECT_EQ(rig.view.portLabels().at(1), "COM2 (/dev/ttyS1) \u2014 no device");
    // COM3 is one of the standard names, not scanned: no mark (its device
    // path, where the system has one, differs between systems).
    EXPECT_EQ(rig.view.portLabels().at(2).rfind("COM3", 0), 0u) << rig.view.portLabels().at(2);
    EXPECT_EQ(rig.view.portLabels().at(2).find("no device"), std::string::npos) << rig.view.portLabels().at(2);
    EXPECT_EQ(rig.controller->selectedPort(), "COM3") << "the first port that has a device";
    EXPECT_EQ(rig.view.portFieldText(), "COM3");

    // The remembered port gets its device: chosen, as the operator chose nothing.
    rig.controller->OnPortsChanged({noDevice(1), noDevice(2, false)});
    EXPECT_EQ(rig.controller->selectedPort(), "COM2");
    // It loses it again: as a port that went, nothing takes its place.
    rig.controller->OnPortsChanged({noDevice(1), noDevice(2)});
    EXPECT_EQ(rig.controller->selectedPort(), std::nullopt);
    EXPECT_EQ(rig.view.portFieldText(), "");

    // Picked on purpose, it is the operator's, over a change too.
    rig.pick("COM1");
    EXPECT_EQ(rig.controller->selectedPort(), "COM1");
    rig.controller->OnPortsChanged({noDevice(1), noDevice(2), Adapter("ttyUSB0")});
    EXPECT_EQ(rig.controller->selectedPort(), "COM1");
}

// A machine where no port has a device: nothing is selected until one comes.
TEST(WindowPorts, WithNoPortThatHasADeviceNothingIsSelected) {
    std::vector<PortInfo> none;
    for (int i = 1; i <= 8; ++i) {
        none.push_back({"COM" + std::to_string(i), "/dev/ttyS" + std::to_string(i - 1), "", ""});
        none.back().noDevice = true;
    }
    Rig rig(std::map<std::string, std::string>{{"port", "COM1"}});
    rig.controller->Start(none);
    EXPECT_EQ(rig.controller->selectedPort(), std::nullopt);
    EXPECT_EQ(rig.view.portFieldText(), "");
    none.push_back(Adapter("ttyUSB0"));
    rig.controller->OnPortsChanged(none);
    EXPECT_EQ(rig.controller->selectedPort(), "/dev/ttyUSB0");
}

// What is saved, and when: at a run's start (a Test too) and at close; a
// refused close saves nothing. A restart brings it all back, the adapter
// under its new tty number, the image read once.
TEST(WindowMemory, ARestartBringsBackPortImageFolderAndPlace) {
    Rig first;
    first.controller->Start({Adapter("ttyUSB0")});
    EXPECT_EQ(first.view.placed(), std::vector<std::optional<WindowPlace>>{std::nullopt});
    // A big image, so that reading it shows over everything else read.
    const std::string image = first.image("PLAIN", 4 << 20);
    first.open(image);
    EXPECT_EQ(first.view.foldersOpened(), std::vector<std::string>{"/home/op"});
    first.pick("/dev/ttyUSB0");
    first.view.frame = WindowPlace{{140, 90, 600, 300}, false};
    first.controller->OnBnClickedTest();
    ASSERT_TRUE(first.idleAgain());
    EXPECT_EQ(first.view.framesAsked(), 1);
    EXPECT_EQ(first.settings->values["port"], kById);
    EXPECT_EQ(first.settings->values["image"], image);
    EXPECT_EQ(first.settings->values["frame"], "140,90,600,300");

    first.view.frame = WindowPlace{{150, 95, 640, 320}, true};
    EXPECT_TRUE(first.controller->OnClose());
    EXPECT_EQ(first.view.framesAsked(), 2);

    const std::uint64_t readBefore = testimage::BytesReadSoFar();
    Rig second(first.settings->values);
    second.controller->Start({Adapter("ttyUSB1")});
    const std::uint64_t read = testimage::BytesReadSoFar() - readBefore;
    // (Wine counts no reads: there the bound holds whatever is read.)
    EXPECT_LT(read, std::uint64_t(6) << 20) << "the remembered image is read and checked once";

    EXPECT_EQ(second.controller->selectedPort(), "/dev/ttyUSB1");
    EXPECT_EQ(second.view.portFieldText(), "/dev/ttyUSB1");
    EXPECT_EQ(second.controller->imagePath(), image);
    EXPECT_EQ(second.view.shownPath(), image);
    EXPECT_EQ(second.view.shownProduct(), "PLAIN");
    EXPECT_TRUE(second.view.enabled(Control::Download));
    EXPECT_EQ(second.view.focused(), Control::Serial) << "never Download: an Enter at launch would flash";
    EXPECT_TRUE(second.view.messages().empty());
    EXPECT_EQ(second.view.placed(),
              (std::vector<std::optional<WindowPlace>>{WindowPlace{{150, 95, 640, 320}, true}}));
    second.view.user.chooseFiles({});
    second.controller->OnBnClickedOpen();
    EXPECT_EQ(second.view.foldersOpened(), std::vector<std::string>{fs::path(image).parent_path().string()});
}

TEST(WindowMemory, NothingIsSavedWhileARunRefusesTheClose) {
    Rig rig;
    rig.controller->Start({});
    rig.open(rig.image());
    rig.clock.hold(true);
    rig.controller->OnBnClickedDownload();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return rig.clock.awaitHeldWait(std::chrono::milliseconds(0)); }));
    EXPECT_EQ(rig.view.framesAsked(), 1) << "saved when the run started";
    EXPECT_FALSE(rig.controller->OnClose());
    EXPECT_EQ(rig.view.beeps(), 1);
    EXPECT_EQ(rig.view.framesAsked(), 1);
}

TEST(WindowMemory, ARememberedImageThatDoesNotOpenIsSkippedWithoutABoxSayingWhy) {
    struct Case {
        const char* name;
        // Done to the image the last run left, or the path remembered in its place.
        std::function<std::string(const std::string& image, const LongPathImage& deep)> remembered;
        std::string says;  // what the status line holds after "The last image was not opened: "
    };
    const Case cases[] = {
        {"gone",
         [](const std::string& image, const LongPathImage&) {
             fs::remove(image);
             return image;
         },
         ": cannot open it: "},
        {"damaged",
         [](const std::string& image, const LongPathImage&) {
             std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(40);
             file.write("\xFF\xFF", 2);
             return image;
         },
         "CRC-32 of the payload is "},
        {"a name over 255",
         [](const std::string&, const LongPathImage& deep) {
             return deep.folder() + PathSeparator() + std::string(296, 'n') + ".zpr";
         },
         "long; a file or folder name takes at most 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig first;
        first.controller->Start({});
        const std::string image = first.image();
        first.open(image);
        ASSERT_TRUE(first.controller->OnClose());
        ASSERT_EQ(first.settings->values["image"], image);
        const LongPathImage deep(BuildTestImage({"DEEP", std::nullopt, {{0x08010000, Pattern(300, 3)}}}));
        first.settings->values["image"] = c.remembered(image, deep);
        Rig second(first.settings->values);
        second.controller->Start({});
        EXPECT_TRUE(second.view.messages().empty());
        EXPECT_EQ(second.controller->imagePath(), "");
        EXPECT_EQ(second.view.shownPath(), "");
        EXPECT_FALSE(second.view.enabled(Control::Download));
        EXPECT_EQ(second.view.focused(), Control::Serial);
        EXPECT_EQ(second.view.status().rfind("The last image was not opened: ", 0), 0u) << second.view.status();
        EXPECT_NE(second.view.status().find(c.says), std::string::npos) << second.view.status();
    }
}

TEST(WindowMemory, AnImageRememberedAtAPathOverTheOldWindowsLimitComesBack) {
    Rig first;
    first.controller->Start({});
    const LongPathImage deep(BuildTestImage({"DEEP", std::nullopt, {{0x08010000, Pattern(300, 3)}}}));
    first.open(deep.path());
    ASSERT_EQ(first.controller->imagePath(), deep.path());
    ASSERT_TRUE(first.controller->OnClose());
    ASSERT_EQ(first.settings->values["image"], deep.path()) << "kept as given";
    Rig second(first.settings->values);
    second.controller->Start({});
    EXPECT_EQ(second.controller->imagePath(), deep.path());
    EXPECT_EQ(second.view.shownPath(), deep.path());
    EXPECT_TRUE(second.view.enabled(Control::Download));
    EXPECT_EQ(second.view.status(), "");
}

}  // namespace
}  // namespace tavrin::testing
