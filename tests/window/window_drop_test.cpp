// SPDX-License-Identifier: MIT
// Files dropped on the window, on the fake view: one image opens as Open
// opens it; several files, or one that is not an image, leave the image
// before loaded and say why on the status line (no box: a drop is not worth
// one).

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "controller_rig.h"

namespace tavrin::testing {
namespace {

// Runs a table of drops against a window that already has an image open, then one drop during a
// download. Each row builds its paths from the live rig, hands them to the controller in a single
// call, and is judged by what the view then shows: status line, beeps, path and product. The image
// opened first is what a refused drop must leave in place.
struct DropCase {
    const char* name;
    std::vector<std::string> (*paths)(ControllerRig& rig);
    std::string status;  // part of it; empty: the status line is left alone
    bool opened;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drop : public ::testing::TestWithParam<DropCase> {};

TEST_P(Drop, OpensOneImageOrSaysWhyNot) {
    const DropCase c = GetParam();
    ControllerRig rig;
    const std::string first = rig.file(ImageOf("FIRST"));
    rig.open(first);
    // Built only after the first image is open: "gone_meanwhile" takes the rig's newest file, here
    // the first image, and adds ".gone" to get a path with no file behind it.
    const std::vector<std::string> paths = c.paths(rig);
    rig.controller.OnFilesDropped(paths);
    EXPECT_TRUE(rig.view.messages().empty());
    // An empty string is found in any text, so for "one_image" this passes whatever the line says;
    // the exact comparison below covers that row.
    EXPECT_NE(rig.view.status().find(c.status), std::string::npos) << rig.view.status();
    if (c.status.empty()) {
        EXPECT_EQ(rig.view.status(), "");
    }
    EXPECT_EQ(rig.view.beeps(), c.opened ? 0 : 1);
    EXPECT_EQ(rig.view.shownPath(), c.opened ? paths.front() : first);
    EXPECT_EQ(rig.view.shownProduct(), c.opened ? "SECOND" : "FIRST");
    // Holds for both outcomes, since an image is loaded either way.
    EXPECT_TRUE(rig.view.enabled(Control::Download));
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores. The lambdas capture nothing, which lets them convert to the plain function
// pointer in the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Drop,
    ::testing::Values(
        DropCase{"one_image", [](ControllerRig& rig) { return std::vector<std::string>{rig.file(ImageOf("SECOND", 4))}; },
                 "", true},
        DropCase{"two_images",
                 [](ControllerRig& rig) {
                     return std::vector<std::string>{rig.file(ImageOf("SECOND", 4)), rig.file(ImageOf("THIRD", 5))};
                 },
                 "one image at a time", false},
        DropCase{"nothing_usable", [](ControllerRig&) { return std::vector<std::string>{}; }, "one image at a time",
                 false},
        DropCase{"a_picture",
                 [](ControllerRig& rig) {
                     Bytes png(4096, 0x42);
                     const std::string signature = "\x89PNG\r\n\x1a\n";
                     std::copy(signature.begin(), signature.end(), png.begin());
                     return std::vector<std::string>{rig.file(png)};
                 },
                 "not a .zpr image (", false},
        DropCase{"a_damaged_image",
                 [](ControllerRig& rig) {
                     Bytes damaged = ImageOf("SECOND", 4);
                     // Flipping one bit of the last byte leaves the header as built, so the
                     // refusal expected is the payload's CRC-32.
                     damaged.back() ^= 0x01;
                     return std::vector<std::string>{rig.file(damaged)};
                 },
                 "not a .zpr image (CRC-32 of the payload is ", false},
        DropCase{"gone_meanwhile",
                 [](ControllerRig& rig) { return std::vector<std::string>{rig.files.back()->path() + ".gone"}; },
                 ".gone: cannot open it: ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Drop, IsIgnoredWhileADownloadRuns) {
    ControllerRig rig;
    const std::string first = rig.file(ImageOf("FIRST"));
    rig.open(first);
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    // Without this wait the drop could arrive before the download is under way.
    ASSERT_TRUE(rig.heldWait());
    // "one_image" opens an image built the same way, so the running download is what keeps this
    // one out.
    rig.controller.OnFilesDropped({rig.file(ImageOf("SECOND", 4))});
    EXPECT_EQ(rig.view.shownPath(), first);
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
}

}  // namespace
}  // namespace tavrin::testing
