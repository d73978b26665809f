// SPDX-License-Identifier: MIT
// The image's identity under its path, for each way into the device, and
// the image remembered from the last time that is no longer the file it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "controller_rig.h"
#include "engine/download_plan.h"
#include "image/image_loader.h"
#include "map_settings_store.h"
#include "run/time_left.h"

namespace tavrin::testing {
namespace {

// Checks the identity text shown under the image's path, first for three layouts opened in one
// window, then across a chain of restarts. The expected text is worked out beside the window, from
// the file's bytes and a plan made from a separate load. For the restarts, the settings that one
// window leaves at its close are passed to the next, while the file at the same path is rewritten
// between them.
struct WayInCase {
    const char* name;
    TestImageSpec layout;
    const char* wayIn;
};

TEST(WindowImageIdentity, SizeStoredCrcWayInAndExpectedTimeForEachWayIn) {
    const WayInCase cases[] = {
        {"plain", {"PLAIN", std::nullopt, {{0x08010000, Pattern(1500, 1)}}}, "plain"},
        {"entry (a family product)", {"VORTA M2", std::nullopt, {{0x08010000, Pattern(3000, 2)}}}, "entry"},
        {"boot", {"VORTA M2", Pattern(700, 3), {{0x08010000, Pattern(2000, 4)}}}, "boot"},
    };
    ControllerRig rig;
    for (const WayInCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = BuildTestImage(c.layout);
        const std::string path = rig.file(bytes);
        rig.open(path);
        const ImageLoad load = LoadImage(path);
        const DownloadPlan plan = PlanDownload(load.header, load.familyMatch);
        // Eight hex digits and the terminating zero.
        char crc[9];
        // The stored CRC-32 is read straight from the file at offset 4. It is padded to eight
        // digits, so 0x1a2b would show as 00001a2b.
        std::snprintf(crc, sizeof crc, "%08x", unsigned(Le32(bytes, 4)));
        const std::string expected = std::to_string(bytes.size()) + " bytes · CRC-32 " + crc + "\nway in: " + c.wayIn +
                                     " · " + MinutesAndSeconds(plan.estimatedSeconds) + " expected";
        EXPECT_EQ(rig.view.shownIdentity(), expected);
        EXPECT_EQ(rig.controller.imageIdentity(), expected);
        EXPECT_GT(plan.estimatedSeconds, 1.0) << "a download's delays are counted";
    }
    // A file that does not load leaves the image before, and its identity.
    const std::string shown = rig.view.shownIdentity();
    // Built from the "plain" layout while the "boot" image is the one showing, so an identity
    // wrongly replaced would differ from the one kept.
    Bytes broken = BuildTestImage(cases[0].layout);
    broken[40] ^= 1;
    // Set before the open, which runs to its end within the next call.
    rig.view.user.answer(MessageAnswer::Ok);
    rig.open(rig.file(broken));
    EXPECT_EQ(rig.view.shownIdentity(), shown);
}

// A window started with what the last one remembered; it remembers in turn.
struct Restart {
    // The values go in before the rig is built, because the tests expect the remembered image to
    // be loaded as soon as construction is done.
    explicit Restart(std::map<std::string, std::string> remembered) {
        auto store = std::make_unique<MapSettingsStore>();
        store->values = std::move(remembered);
        // Taken before the store is moved into the rig; afterwards the local pointer is null.
        settings = store.get();
        rig = std::make_unique<ControllerRig>(std::vector<PortInfo>{}, std::nullopt, nullptr, std::move(store));
    }
    // Returns a copy taken after the close, so the values outlast this window and can start the
    // next one.
    std::map<std::string, std::string> closed() {
        EXPECT_TRUE(rig->controller.OnClose());
        return settings->values;
    }
    // Not owned: the store was handed over to the rig, so this is good only while the rig lives.
    MapSettingsStore* settings = nullptr;
    std::unique_ptr<ControllerRig> rig;
};

TEST(WindowImageIdentity, ARememberedImageChangedOnDiskSaysSoAtRestart) {
    const Bytes first = BuildTestImage({"PROD-A", std::nullopt, {{0x08010000, Pattern(1500, 5)}}});
    // The product is outside the stored CRC-32: rewritten, the image still loads.
    Bytes otherProduct = first;
    // Offset 16 holds the product's first letter, so "PROD-A" becomes "QROD-A".
    otherProduct[16] = 'Q';
    // With equal stored CRC-32s, only a checksum over the whole file can tell the two images
    // apart, which is the case wanted here.
    ASSERT_EQ(Le32(otherProduct, 4), Le32(first, 4));
    TempImageFile file(first);

    std::map<std::string, std::string> remembered;
    {
        // Each window lives in its own block, so it is closed and destroyed before the next one
        // starts from its settings.
        Restart window({});
        window.rig->open(file.path());
        remembered = window.closed();
    }
    ASSERT_EQ(remembered["image"], file.path());
    ASSERT_EQ(remembered["image_file_crc32"].size(), 8u);

    {
        Restart same(remembered);
        EXPECT_EQ(same.rig->view.status(), "") << "the same file says nothing";
        EXPECT_EQ(same.rig->view.shownProduct(), "PROD-A");
        remembered = same.closed();
    }

    // Same path, new content: the remembered path still leads to a file that loads.
    file.write(otherProduct);
    {
        Restart changed(remembered);
        EXPECT_EQ(changed.rig->view.shownProduct(), "QROD-A") << "it loads, as the file is now";
        const std::string status = changed.rig->view.status();
        // rfind from position 0 can match only at the start, so this tests that the status begins
        // with the sentence.
        EXPECT_EQ(status.rfind("The image has changed on disk since it was last loaded here (whole-file CRC-32 ", 0), 0u)
            << status;
        // The value after "was" is the one the previous window remembered, so this has to be
        // checked before the map is overwritten below.
        EXPECT_NE(status.find(", was " + remembered["image_file_crc32"] + ")."), std::string::npos) << status;
        remembered = changed.closed();
    }
    {
        Restart again(remembered);
        EXPECT_EQ(again.rig->view.status(), "") << "said once: the file loaded is now the one remembered";
    }
    // Settings from before the file's CRC-32 was kept: nothing to compare.
    remembered.erase("image_file_crc32");
    // The last file loaded was the "QROD-A" one, so the content differs again; silence here comes
    // from the erased entry, not from an unchanged file.
    file.write(first);
    Restart older(remembered);
    EXPECT_EQ(older.rig->view.status(), "");
    EXPECT_EQ(older.rig->view.shownProduct(), "PROD-A");
}

}  // namespace
}  // namespace tavrin::testing
