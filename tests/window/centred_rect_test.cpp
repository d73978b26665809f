// SPDX-License-Identifier: MIT
// A box over its window: centred on it, and kept on the screen.

#include <gtest/gtest.h>

#include "window/centred_rect.h"

namespace tavrin {
namespace {

// Checks CentredOn, which puts a box over the middle of its owner window and then shifts it onto
// the given screen. Both tests run tables of rectangles written as left, top, width and height,
// and name the failing row in the message. The last check of each test uses a screen other than
// its table's.
TEST(CentredOn, CentresOnTheOwnerAndStaysOnTheScreen) {
    const ScreenRect screen{0, 0, 1280, 800};
    struct Case {
        const char* name;
        ScreenRect owner;
        ScreenSize box;
        ScreenRect placed;
    };
    const Case cases[] = {
        {"in the middle of its window", {400, 300, 480, 300}, {200, 100}, {540, 400, 200, 100}},
        {"a box larger than its window", {400, 300, 100, 50}, {300, 150}, {300, 250, 300, 150}},
        {"a window at the left and top edges: the box moves in", {-200, -100, 300, 200}, {400, 300}, {0, 0, 400, 300}},
        {"a window past the right and bottom edges", {1100, 700, 400, 300}, {300, 200}, {980, 600, 300, 200}},
        {"a box larger than the screen: its corner in view", {0, 0, 1280, 800}, {1500, 900}, {0, 0, 1500, 900}},
    };
    // In the fourth row centring gives left 1100 + (400 - 300) / 2 = 1150, but the right edge
    // allows only 1280 - 300 = 980.
    for (const Case& c : cases) EXPECT_EQ(CentredOn(c.owner, c.box, screen), c.placed) << c.name;
    // A second screen left of the first.
    EXPECT_EQ(CentredOn({-1500, 100, 400, 300}, {200, 100}, {-1920, 0, 1920, 1080}), (ScreenRect{-1400, 200, 200, 100}));
}

TEST(CentredOn, ADialogIsCentredOnItsWindowAndKeptOnTheScreen) {
    const ScreenRect screen{0, 0, 1920, 1040};
    const struct {
        const char* name;
        ScreenRect owner;
        ScreenSize size;
        ScreenRect expected;
    } cases[] = {
        {"in the middle", {600, 300, 400, 300}, {800, 500}, {400, 200, 800, 500}},
        {"past the left and top edges", {0, 0, 400, 300}, {800, 500}, {0, 0, 800, 500}},
        {"past the right and bottom edges", {1600, 900, 300, 140}, {800, 500}, {1120, 540, 800, 500}},
        {"bigger than the screen: its top left in view", {0, 0, 400, 300}, {2000, 1200}, {0, 0, 2000, 1200}},
    };
    for (const auto& c : cases) EXPECT_EQ(CentredOn(c.owner, c.size, screen), c.expected) << c.name;
    // An empty screen sets no limits, so the centred 10 + (100 - 50) / 2 = 35 stays.
    EXPECT_EQ(CentredOn({10, 10, 100, 100}, {50, 50}, {}), (ScreenRect{35, 35, 50, 50})) << "no screen known";
}

}  // namespace
}  // namespace tavrin
