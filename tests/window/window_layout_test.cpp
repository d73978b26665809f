// SPDX-License-Identifier: MIT
// The main window's layout grown: the room goes to the path, the bar and
// the status line; nothing overlaps, nothing leaves the window, and the
// status line never reaches the verdict's line or the buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/window_layout.h"

namespace tavrin {
namespace {

struct Laid {
    WindowPart part;
    const char* name;
    ScreenRect place;  // the template's dialog units
};

// The window's own layout (295 x 169 dialog units), as both windows lay it out.
const std::vector<Laid> kLayout = {
    {WindowPart::PortList, "port list", {20, 13, 84, 14}},
    {WindowPart::Product, "product", {111, 12, 102, 15}},
    {WindowPart::ImagePath, "path", {20, 35, 194, 16}},
    {WindowPart::Open, "Open", {236, 34, 32, 16}},
    {WindowPart::SerialLabel, "serial's label", {20, 58, 26, 10}},
    {WindowPart::Serial, "serial", {48, 56, 120, 15}},
    {WindowPart::Bar, "bar", {19, 76, 205, 17}},
    {WindowPart::BarWord, "bar's word", {228, 79, 40, 11}},
    {WindowPart::VerdictHeading, "heading", {22, 95, 246, 8}},
    {WindowPart::Status, "status", {22, 103, 246, 16}},
    {WindowPart::Verdict, "verdict", {22, 120, 246, 9}},
    {WindowPart::Download, "Download", {19, 131, 57, 20}},
    {WindowPart::Test, "Test", {84, 131, 59, 20}},
    {WindowPart::Quit, "Quit", {150, 131, 59, 20}},
};
constexpr ScreenSize kClient{295, 169};

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

ScreenRect Grown(WindowPart part, ScreenSize extra) {
    for (const Laid& l : kLayout)
        if (l.part == part) return GrownPlace(part, l.place, extra);
    ADD_FAILURE() << "no such part";
    return {};
}

TEST(WindowLayout, ARoomierWindowWidensAndHeightensTheStatusLineAndKeepsEveryPartApart) {
    const ScreenSize extras[] = {{0, 0}, {300, 0}, {0, 120}, {300, 120}, {1, 1}};
    for (const ScreenSize extra : extras) {
        SCOPED_TRACE(std::to_string(extra.width) + " x " + std::to_string(extra.height) + " more");
        for (std::size_t i = 0; i < kLayout.size(); ++i) {
            const ScreenRect a = GrownPlace(kLayout[i].part, kLayout[i].place, extra);
            // Inside the window, with at least the layout's own right and bottom margins.
            EXPECT_LE(a.x + a.width, kClient.width + extra.width - 27) << kLayout[i].name;
            EXPECT_LE(a.y + a.height, kClient.height + extra.height - 18) << kLayout[i].name;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(Overlap(a, GrownPlace(kLayout[j].part, kLayout[j].place, extra)))
                    << kLayout[i].name << " over " << kLayout[j].name;
        }
        const ScreenRect status = Grown(WindowPart::Status, extra);
        EXPECT_EQ(status.width, 246 + extra.width);
        EXPECT_EQ(status.height, 16 + extra.height);
        EXPECT_EQ(Grown(WindowPart::ImagePath, extra).width, 194 + extra.width);
        EXPECT_EQ(Grown(WindowPart::Bar, extra).width, 205 + extra.width);
        // Open and the bar's word stay beside what they belong to.
        const ScreenRect path = Grown(WindowPart::ImagePath, extra), open = Grown(WindowPart::Open, extra);
        EXPECT_EQ(open.x - (path.x + path.width), 236 - 214);
        const ScreenRect bar = Grown(WindowPart::Bar, extra), word = Grown(WindowPart::BarWord, extra);
        EXPECT_EQ(word.x - (bar.x + bar.width), 228 - 224);
        // Under the status line, the verdict's line, then the buttons, with the layout's gaps.
        const ScreenRect verdict = Grown(WindowPart::Verdict, extra);
        EXPECT_EQ(verdict.y - (status.y + status.height), 1);
        EXPECT_EQ(Grown(WindowPart::Quit, extra).y - (verdict.y + verdict.height), 2);
        // The port list and the serial keep their places and sizes.
        EXPECT_EQ(Grown(WindowPart::PortList, extra), (ScreenRect{20, 13, 84, 14}));
        EXPECT_EQ(Grown(WindowPart::Serial, extra), (ScreenRect{48, 56, 120, 15}));
    }
}

TEST(WindowLayout, ASmallerWindowThanTheLayoutKeepsTheLayout) {
    for (const Laid& l : kLayout) EXPECT_EQ(GrownPlace(l.part, l.place, {-40, -30}), l.place) << l.name;
}

}  // namespace
}  // namespace tavrin
