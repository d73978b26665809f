// SPDX-License-Identifier: MIT
// What the window remembers, on a store of the test's own: kept and read
// back, and the rules for using it at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "map_settings_store.h"
#include "window/remembered_window.h"
#include "window/window_memory.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

using MapStore = testing::MapSettingsStore;

TEST(RememberedWindow, WhatIsSavedIsLoadedBack) {
    const RememberedWindow remembered{"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "/home/op/fw/\xe6\x96\x87 v2.zpr",
                                      "/home/op/fw", WindowPlace{{-1200, 40, 420, 260}, true}};
    MapStore store;
    SaveRememberedWindow(store, remembered);
    EXPECT_EQ(LoadRememberedWindow(store), remembered);
    EXPECT_EQ(store.values["frame"], "-1200,40,420,260");

    EXPECT_EQ(LoadRememberedWindow(MapStore()), RememberedWindow());  // a first start
}

TEST(RememberedWindow, AFrameThatCannotBeReadIsNoPlace) {
    for (const char* frame : {"", "abc", "1,2,3", "1,2,0,5", "1,2,3,-4", "1,2,3,4,5", "1,2,3,4x"}) {
        MapStore store;
        store.values = {{"frame", frame}, {"maximized", "true"}};
        EXPECT_EQ(LoadRememberedWindow(store).place, std::nullopt) << frame;
    }
}

TEST(RememberedWindow, TheFileDialogOpensWhereItWasLeftWhileThatExists) {
    const std::string temp = fs::path(::testing::TempDir()).lexically_normal().string();
    const std::string image = (fs::path(temp) / "app.zpr").string();
    const std::string tempFolder = fs::path(image).parent_path().string();
    const std::string missing = "/nonexistent/tavrin-folder";
    struct Case {
        const char* name;
        RememberedWindow remembered;
        std::string opens;
    };
    const Case cases[] = {
        {"first start", {}, "/home/op"},
        {"the folder", {"", "", tempFolder, {}}, tempFolder},
        {"folder gone, the image's folder", {"", image, missing, {}}, tempFolder},
        {"both gone", {"", missing + "/app.zpr", missing, {}}, "/home/op"},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderToOpen(c.remembered, "/home/op"), c.opens) << c.name;
}

TEST(RememberedWindow, TheWindowOpensWhereItWasLeftWhenAScreenShowsIt) {
    const ScreenRect primary{0, 0, 1920, 1040};
    const ScreenRect left{-1280, 0, 1280, 984};  // a second screen left of the primary
    const std::vector<ScreenRect> both{primary, left};
    const ScreenRect centred{(1920 - 400) / 2, (1040 - 250) / 2, 400, 250};
    struct Case {
        const char* name;
        std::optional<WindowPlace> remembered;
        std::vector<ScreenRect> areas;
        ScreenRect frame;
    };
    const Case cases[] = {
        {"first start: centred", std::nullopt, both, centred},
        {"where it was", WindowPlace{{100, 80, 500, 300}, false}, both, {100, 80, 500, 300}},
        {"on the second screen", WindowPlace{{-1000, 200, 400, 250}, false}, both, {-1000, 200, 400, 250}},
        {"that screen is gone", WindowPlace{{-1000, 200, 400, 250}, false}, {primary}, centred},
        {"title above the screen", WindowPlace{{100, -20, 400, 250}, false}, both, centred},
        {"title just on the right edge", WindowPlace{{1900, 10, 400, 250}, false}, {primary}, centred},
        {"enough of the title on the screen", WindowPlace{{1880, 10, 400, 250}, false}, {primary}, {1880, 10, 400, 250}},
        {"smaller than the layout grows", WindowPlace{{100, 80, 200, 100}, false}, both, {100, 80, 400, 250}},
        {"no screens known", std::nullopt, {}, {0, 0, 400, 250}},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowFrameAtStart(c.remembered, 400, 250, c.areas), c.frame) << c.name;
}

// What is written back: the port by its adapter's identity, the image
// loaded, and the folder the file dialog was last left in, even when the
// file chosen there did not load.
TEST(WindowMemory, SavesThePortTheLoadedImageAndTheLastFolder) {
    const PortInfo adapter{"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R", "", "/dev/serial/by-id/usb-FTDI_A1-if00-port0"};
    struct Case {
        const char* name;
        std::vector<std::string> chosen;  // files the dialog gave, in order
        std::string loaded;               // the image loaded at the save
        std::string image, folder;        // what is saved
    };
    const Case cases[] = {
        {"nothing opened", {}, "", "", "/old"},
        {"an image opened", {"/fw/a.zpr"}, "/fw/a.zpr", "/fw/a.zpr", "/fw"},
        {"a later file that did not load", {"/fw/a.zpr", "/bad/b.zpr"}, "/fw/a.zpr", "/fw/a.zpr", "/bad"},
        {"the image remembered, reloaded", {}, "/old/last.zpr", "/old/last.zpr", "/old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<MapStore>();
        MapStore& store = *owned;
        store.values = {{"port", "COM3"}, {"folder", "/old"}, {"image", "/old/last.zpr"}};
        WindowMemory memory(std::move(owned));
        PortChoices ports([](const std::string&) { return false; });
        ports.update({adapter});
        for (const std::string& file : c.chosen) memory.FileChosen(file);
        // COM2 picked in the list, the adapter's path typed: the run's port is remembered.
        ASSERT_TRUE(ports.select(2));
        ASSERT_EQ(ports.items()[2].port.name, "COM2");
        HoldPortsForRun(ports, "/dev/ttyUSB0");
        memory.Save(ports, c.loaded, std::nullopt);
        EXPECT_EQ(store.values["port"], adapter.byIdPath);
        EXPECT_EQ(store.values["image"], c.image);
        EXPECT_EQ(store.values["folder"], c.folder);
        EXPECT_EQ(store.values.count("frame"), 0u) << "no place known, none written";
    }
}

}  // namespace
}  // namespace tavrin
