// SPDX-License-Identifier: MIT
// The Windows window and paths over the system's old limit of 260
// characters: an image remembered in the INI file, dropped from Explorer or
// chosen with Open loads from such a path and shows it as given; a name over
// the 255 a file system takes says so on the status line.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/long_path_image.h"
#include "window_rig_windows.h"
#include "winapp/ini_settings_store_windows.h"
#include "winapp/resource.h"
#include "winapp/wide_text_windows.h"

namespace tavrin::wintest {
namespace {

using testing::LongPathImage;

// The product name is what the tests later read back from IDC_PRODUCT, so a loaded image can be
// told from an empty window; the 1500 pattern bytes only give it something to carry.
testing::Bytes Image(const char* product) {
    return testing::BuildTestImage({product, std::nullopt, {{0x08010000, testing::Pattern(1500, 1)}}});
}

// The INI file of a restart, with `image` as the last one; the file goes with the test.
std::unique_ptr<SettingsStore> IniRemembering(const std::string& image) {
    // Built once, on the first call, and shared by every later one; the process id keeps test
    // programs running side by side out of each other's file.
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("tavrin-long-paths-" + std::to_string(::GetCurrentProcessId()) + ".ini");
    // Constructed after `file`, so destroyed before it at process exit: the destructor can still
    // read the path.
    static const struct Remover {
        ~Remover() { std::filesystem::remove(file); }
    } remover;
    // Starts each call from no file, so nothing an earlier case stored is left beside the new
    // value; removing a file that isn't there is no error.
    std::filesystem::remove(file);
    // This store is a temporary, gone at the end of the statement, so the value is written through
    // one store and read back through another, as over a restart.
    IniSettingsStore(file.wstring()).setValue("image", image);
    return std::make_unique<IniSettingsStore>(file.wstring());
}

TEST(WindowsLongPaths, AnImageOverTheOldLimitLoadsFromTheIniADropAndOpenAndShowsAsGiven) {
    struct Case {
        const char* name;
        // Brings the image in by one way and hands the rig back by pointer, since it has to
        // outlive the lambda that made it.
        std::function<std::unique_ptr<WindowRig>(const LongPathImage& deep)> loaded;
    };
    const Case cases[] = {
        {"remembered in the INI file",
         [](const LongPathImage& deep) {
             return std::make_unique<WindowRig>(std::vector<PortInfo>{}, IniRemembering(deep.path()));
         }},
        {"dropped",
         [](const LongPathImage& deep) {
             auto rig = std::make_unique<WindowRig>();
             rig->drop({deep.path()});
             return rig;
         }},
        {"chosen with Open",
         [](const LongPathImage& deep) {
             auto rig = std::make_unique<WindowRig>();
             // The answer is queued before the click, because the click is what asks for a file.
             rig->user.chooseFiles({Wide(deep.path())});
             rig->click(IDC_OPEN);
             return rig;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rig, so the rig is destroyed first and the image outlasts the window
        // that uses it.
        const LongPathImage deep(Image("DEEP"), 400);
        // Guards the test itself: with a path under 260 characters the checks below would pass
        // without touching the limit.
        ASSERT_GT(deep.path().size(), 400u);
        const std::unique_ptr<WindowRig> rig = c.loaded(deep);
        EXPECT_EQ(rig->text(IDC_PRODUCT), "DEEP");
        EXPECT_EQ(rig->text(IDC_IMAGE_PATH), deep.path()) << "as given, not in the extended form";
        EXPECT_EQ(rig->window->imagePath(), deep.path());
        EXPECT_TRUE(rig->enabled(IDC_DOWNLOAD));
        EXPECT_EQ(rig->text(IDC_STATIC), "");
        EXPECT_TRUE(rig->user.messages().empty());
    }
}

TEST(WindowsLongPaths, ANameOverTheLimitSaysWhichLimitOnTheStatusLine) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<WindowRig>(const LongPathImage& deep, const std::string& overlong)> tried;
        // A drop has no prefix, as the user has just named the file; at a start the line first
        // says which image is meant.
        const char* before;  // what the status line says before the reason
    };
    const Case cases[] = {
        {"remembered in the INI file",
         [](const LongPathImage&, const std::string& overlong) {
             return std::make_unique<WindowRig>(std::vector<PortInfo>{}, IniRemembering(overlong));
         },
         "The last image was not opened: "},
        {"dropped",
         [](const LongPathImage&, const std::string& overlong) {
             auto rig = std::make_unique<WindowRig>();
             rig->drop({overlong});
             return rig;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LongPathImage deep(Image("DEEP"));
        // 296 letters and the 4 of ".zpr" make a name of 300 characters, 45 over the limit of 255;
        // the file is never created.
        const std::string overlong = deep.folder() + "\\" + std::string(296, 'n') + ".zpr";
        const std::unique_ptr<WindowRig> rig = c.tried(deep, overlong);
        const std::string status = rig->text(IDC_STATIC);
        // rfind from position 0 matches only at the start, so this is a "begins with" test. It
        // stops after three of the 296 letters and leaves open how the message shortens the name.
        EXPECT_EQ(status.rfind(std::string(c.before) + overlong + ": cannot open it: the name \"nnn", 0), 0u) << status;
        EXPECT_NE(status.find("is 300 characters long; a file or folder name takes at most 255"), std::string::npos)
            << status;
        EXPECT_EQ(rig->text(IDC_PRODUCT), "");
        EXPECT_FALSE(rig->enabled(IDC_DOWNLOAD));
        EXPECT_TRUE(rig->user.messages().empty());
    }
}

TEST(WindowsLongPaths, TheFileDialogStartsAboveAFolderItCannotShowAndSaysSo) {
    const LongPathImage deep(Image("DEEP"), 400);
    WindowRig rig;
    // One entry for each click on Open, in order: the first loads the deep image, the second gives
    // no file.
    rig.user.chooseFiles({Wide(deep.path()), L""});  // the second Open cancelled
    rig.click(IDC_OPEN);
    // The second Open is only worth checking once the deep image is loaded, as its folder is the
    // one the dialog can't start in.
    ASSERT_EQ(rig.text(IDC_PRODUCT), "DEEP");
    rig.click(IDC_OPEN);
    const std::string folder = Utf8(rig.user.dialogFolder);
    // MAX_PATH is 260 and counts the closing null, so the longest folder that passes has 259
    // characters.
    EXPECT_LT(rig.user.dialogFolder.size(), std::size_t{MAX_PATH});
    EXPECT_FALSE(folder.empty());
    // The added backslash makes the match end at a folder's border: "C:\ab" doesn't count as above
    // "C:\abc\d".
    EXPECT_EQ(deep.folder().rfind(folder + "\\", 0), 0u) << "a folder above the image's: " << folder;
    EXPECT_EQ(
        rig.text(IDC_STATIC),
        "The file dialog cannot start in a folder whose path has 260 characters or more; it starts in " + folder + ".");
    EXPECT_EQ(rig.text(IDC_PRODUCT), "DEEP") << "the image stays";

    // A short folder goes to the dialog as it is, without a word.
    WindowRig shortRig;
    const std::string image = shortRig.loadImage(Image("SHORT"));
    // Cancelled at once: only the folder handed to the dialog matters here.
    shortRig.user.chooseFiles({L""});
    shortRig.click(IDC_OPEN);
    EXPECT_EQ(Utf8(shortRig.user.dialogFolder), std::filesystem::path(Wide(image)).parent_path().string());
    EXPECT_EQ(shortRig.text(IDC_STATIC), "");
}

}  // namespace
}  // namespace tavrin::wintest
