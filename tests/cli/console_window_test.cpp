// SPDX-License-Identifier: MIT
// `download`'s progress line off a terminal, in virtual time with the
// command's refreshes: a line at each tenth of the whole run, as the window's
// bar counts it, with the phase named, and 100 % only once complete.

#include "cli/console_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "one_port_command.h"
#include "console/console_display.h"
#include "run/run_session.h"
#include "engine/download_plan.h"
#include "support/fake_serial_port.h"
#include "support/test_image.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {
namespace {

struct LineRig : OnePortCommand {
    cli::ConsoleWindow window{display, clock, 0, "", "COM3"};
    RunSession session{window, port, clock};
    TempImageFile image;

    explicit LineRig(const TestImageSpec& layout) : image(BuildTestImage(layout)) {
        CheckImageFor(window, session, clock, image.path());
    }

    std::vector<std::string> Run() {
        EXPECT_TRUE(session.StartDownload("COM3", "COM3").started);
        window.finished(session.Wait());
        display.close();
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

struct ProgressLine {
    int percent = -1;
    std::string phase;
};

// " 42%  boot 1024/3000 bytes  0:12 elapsed  0:29 left"
bool ParseLine(const std::string& text, ProgressLine& line) {
    char phase[16] = {};
    unsigned sent = 0, total = 0;
    if (std::sscanf(text.c_str(), "%d%%  %15s %u/%u bytes", &line.percent, phase, &sent, &total) != 4) return false;
    line.phase = phase;
    return sent <= total;
}

struct LineCase {
    const char* name;
    TestImageSpec layout;
    const char* firstPhase;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ProgressLineOffATerminal : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineOffATerminal, GivesEachTenthOfTheWholeRunOnceAndTheHundredthAfterComplete) {
    LineRig rig(GetParam().layout);
    const std::vector<std::string> lines = rig.Run();
    std::vector<ProgressLine> progress;
    std::size_t completeAt = lines.size(), hundredAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Download Complete!") completeAt = i;
        ProgressLine line;
        if (!ParseLine(lines[i], line)) continue;
        if (line.percent == 100) hundredAt = i;
        progress.push_back(line);
    }
    ASSERT_FALSE(progress.empty()) << rig.out.str();
    EXPECT_EQ(progress.front().phase, GetParam().firstPhase);
    EXPECT_EQ(progress.back().phase, "main");
    EXPECT_EQ(progress.back().percent, 100);
    EXPECT_LT(completeAt, hundredAt) << rig.out.str();
    // One line at each tenth, in order: the bar never went back, and never
    // stood at 100 before the end.
    std::vector<int> tenths;
    for (const ProgressLine& line : progress) tenths.push_back(line.percent / 10);
    EXPECT_EQ(tenths, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << rig.out.str();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProgressLineOffATerminal,
    ::testing::Values(
        LineCase{"Plain", {"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}}, "main"},
        LineCase{"Boot", {"VORTA M1", Pattern(3000), {{0x08010000, Pattern(2500)}}}, "boot"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::testing
