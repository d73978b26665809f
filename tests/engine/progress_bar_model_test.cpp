// SPDX-License-Identifier: MIT
// The bar both windows and the command line show, sampled in virtual time
// every 100 ms through whole downloads of each path: one bar from empty to
// full, never going back, full only at the end, its percent and its time
// left telling the same story.

#include "engine/progress_bar_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/time_left.h"
#include "support/fake_serial_port.h"
#include "support/test_image.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// The engine's reports go to the bar as the window's controller passes them on.
class BarWindow final : public WindowOperations {
public:
    explicit BarWindow(ProgressBarModel& bar) : bar_(bar) {}
    void statusText(const std::string&) override {}
    void progress(const ProgressReport& report) override {
        bar_.setRange(report.total);
        bar_.setPosition(report.sent);
    }
    void ended(const RunEnd&) override {}

private:
    ProgressBarModel& bar_;
};

struct Sample {
    double elapsed;
    int position;
    std::string text;
    int percent;
    double left;
};

// "42%  1:05 left" -> 42 and 65 seconds.
bool ParseText(const std::string& text, int& percent, int& secondsLeft) {
    int minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%d%%  %d:%d left", &percent, &minutes, &seconds) != 3) return false;
    secondsLeft = minutes * 60 + seconds;
    return true;
}

struct BarRig {
    VirtualClock time;
    TickingClock clock{time, 100ms};
    ProgressBarModel bar{clock};
    BarWindow window{bar};
    FakeSerialPort port{&time};
    DownloadEngine engine{window, port, clock};
    TempImageFile image;
    DownloadPlan plan;
    std::vector<Sample> samples;

    explicit BarRig(const TestImageSpec& layout) : image(BuildTestImage(layout)) {
        const ImageLoad load = engine.LoadImageFile(image.path());
        EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        plan = PlanDownload(load.header, load.familyMatch);
        clock.onTick = [this] { sample(); };
    }

    void sample() {
        const double elapsed = std::chrono::duration<double>(clock.now() - started).count();
        const int percent = bar.percent();
        samples.push_back({elapsed, bar.barPosition(), bar.text(), percent, bar.secondsLeft()});
    }

    // The controller's order: the bar starts over, then the download.
    RunEnd Run() {
        started = clock.now();
        bar.beginStart(plan);
        bar.follow(plan, engine);
        // Sampled here before the worker runs: from then on only its clock
        // ticks sample, on its thread, as a window samples on one thread.
        sample();
        EXPECT_TRUE(engine.StartDownload("COM3").started);
        RunEnd end = engine.WaitUntilIdle();
        sample();  // the last moment before the window hears of the end
        return end;
    }

    Clock::TimePoint started{};
};

struct PathCase {
    const char* name;
    TestImageSpec layout;
    DownloadPath path;
};

class OneBarPerDownload : public ::testing::TestWithParam<PathCase> {};

TEST_P(OneBarPerDownload, RisesWithTimeNeverGoesBackAndFillsOnlyWhenComplete) {
    BarRig rig(GetParam().layout);
    ASSERT_EQ(rig.plan.path, GetParam().path);
    ASSERT_EQ(rig.Run().outcome, Outcome::Complete);
    const double estimate = rig.plan.estimatedSeconds;
    ASSERT_GT(rig.samples.size(), std::size_t(estimate * 10) - 10) << "sampled through the whole run";

    const Sample* before = nullptr;
    for (const Sample& s : rig.samples) {
        SCOPED_TRACE(::testing::Message() << s.elapsed << " s: " << s.text << ", position " << s.position);
        int textPercent = 0, textLeft = 0;
        ASSERT_TRUE(ParseText(s.text, textPercent, textLeft));
        EXPECT_EQ(textPercent, s.percent);
        EXPECT_LT(s.percent, 100);
        EXPECT_LT(s.position, rig.bar.barRange());
        if (before) {
            EXPECT_GE(s.position, before->position);
            EXPECT_GE(s.percent, before->percent);
        }
        // The percent is the share of the estimate behind, read from the
        // time left the text shows...
        EXPECT_EQ(s.percent, std::min(99, int(std::floor((estimate - s.left) / estimate * 100))));
        EXPECT_NEAR(textLeft, s.left, 0.5 + 1e-9);
        // ...and the time left follows the clock (a write's time on the wire
        // counts once it is out).
        EXPECT_NEAR(s.elapsed + s.left, estimate, 0.2);
        before = &s;
    }
    EXPECT_GE(rig.samples.back().percent, 98) << "the estimate is the whole run";

    rig.bar.end(true);
    EXPECT_EQ(rig.bar.text(), "100%");
    EXPECT_EQ(rig.bar.barPosition(), rig.bar.barRange());
    EXPECT_EQ(rig.bar.percent(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OneBarPerDownload,
    ::testing::Values(
        PathCase{"Plain", {"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}}, DownloadPath::Plain},
        PathCase{"Entry", {"VORTA M1", std::nullopt, {{0x08010000, Pattern(2500)}}}, DownloadPath::Entry},
        PathCase{"Boot", {"VORTA M1", Pattern(3000), {{0x08010000, Pattern(2500)}, {0x20000000, Pattern(3)}}},
                 DownloadPath::Boot}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that ends otherwise leaves the bar where it stopped, without the time
// left; the next start empties it.
TEST(OneBar, ACancelledRunStopsWhereItWasAndTheNextStartsEmpty) {
    BarRig rig({"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}});
    rig.clock.onTick = [&rig] {
        rig.sample();
        if (rig.samples.size() == 150) rig.engine.Cancel();
    };
    ASSERT_EQ(rig.Run().outcome, Outcome::Cancelled);
    const int stopped = rig.bar.percent();
    EXPECT_GT(stopped, 0);
    rig.bar.end(false);
    rig.time.advance(10s);
    EXPECT_EQ(rig.bar.percent(), stopped);
    EXPECT_EQ(rig.bar.text(), std::to_string(stopped) + "%");
    EXPECT_LT(rig.bar.barPosition(), rig.bar.barRange());

    rig.bar.beginStart(rig.plan);
    EXPECT_EQ(rig.bar.barPosition(), 0);
    EXPECT_EQ(rig.bar.text(), "0%  " + MinutesAndSeconds(rig.plan.estimatedSeconds) + " left");
}

}  // namespace
}  // namespace tavrin::testing
