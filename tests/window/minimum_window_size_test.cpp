// SPDX-License-Identifier: MIT
// The smallest window that still shows its whole layout.

#include <gtest/gtest.h>

#include "window/minimum_window_size.h"

namespace tavrin {
namespace {

TEST(MinimumWindowSize, EveryControlWithTheLayoutsMarginsAndTheFrame) {
    const ScreenSize frame{16, 39};
    struct Case {
        const char* name;
        std::vector<ScreenRect> controls;
        ScreenSize minimum;
    };
    const Case cases[] = {
        {"no controls: the frame", {}, frame},
        {"one control, its margins on both sides", {{10, 7, 100, 20}}, {10 + 100 + 10 + 16, 7 + 20 + 7 + 39}},
        // The main window's bottom row: the rightmost button (Cancel) and the lowest row decide.
        {"the farthest control decides",
         {{7, 7, 300, 14}, {7, 120, 50, 14}, {250, 120, 57, 14}, {130, 60, 60, 30}},
         {7 + 307 + 16, 7 + 134 + 39}},
        {"a control at the edge: no margin", {{0, 0, 50, 20}, {20, 30, 10, 10}}, {50 + 16, 40 + 39}},
    };
    for (const Case& c : cases) EXPECT_EQ(MinimumWindowSize(c.controls, frame), c.minimum) << c.name;
}

}  // namespace
}  // namespace tavrin
