// SPDX-License-Identifier: MIT
// The bar both windows and the command line show, as a run session reports
// it, sampled in virtual time every 100 ms (the front end's refresh) through
// whole downloads of each path: one bar from empty to full, never going
// back, full only at the end, its percent and its time left telling the same
// story, all from what the engine pushed.

#include "run/progress_bar_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/download_plan.h"
#include "run/run_session.h"
#include "run/time_left.h"
#include "support/fake_serial_port.h"
#include "support/test_image.h"
#include "support/ticking_clock.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

struct Sample {
    double elapsed;
    RunProgress progress;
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

constexpr int kRange = 1000;

// Every progress report, with the time it came at.
class ProgressLog final : public RunObserver {
public:
    explicit ProgressLog(Clock& clock) : clock_(clock) {}
    void started(const RunStart&) override { began_ = clock_.now(); }
    void statusText(const std::string&) override {}
    void progress(const RunProgress& p) override {
        std::lock_guard lock(mutex_);
        samples_.push_back({std::chrono::duration<double>(clock_.now() - began_).count(), p, p.barPosition(kRange),
                            p.text(), p.percent(), p.secondsLeft.value_or(0)});
    }
    void ended(const RunEnd&) override {}
    std::vector<Sample> samples() const {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    Clock& clock_;
    Clock::TimePoint began_{};
    mutable std::mutex mutex_;
    std::vector<Sample> samples_;
};

struct BarRig {
    VirtualClock time;
    TickingClock clock{time, 100ms};
    ProgressLog log{clock};
    FakeSerialPort port{&time};
    TempImageFile image;
    RunSession session{log, port, clock};
    DownloadPlan plan;

    explicit BarRig(const TestImageSpec& layout) : image(BuildTestImage(layout)) {
        const ImageLoad load = session.OpenImage(image.path());
        EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        plan = session.plan();
        // The front end's timer, on the worker's thread: a window asks on one thread.
        clock.onTick = [this] { session.Refresh(); };
    }

    RunEnd Run() {
        EXPECT_TRUE(session.StartDownload("COM3", "COM3").started);
        return session.Wait();
    }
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
    std::vector<Sample> samples = rig.log.samples();
    ASSERT_GT(samples.size(), std::size_t(estimate * 10) - 10) << "sampled through the whole run";
    const Sample last = samples.back();
    samples.pop_back();

    const Sample* before = nullptr;
    for (const Sample& s : samples) {
        SCOPED_TRACE(::testing::Message() << s.elapsed << " s: " << s.text << ", position " << s.position);
        EXPECT_NE(s.progress.cause, ProgressCause::End);
        int textPercent = 0, textLeft = 0;
        ASSERT_TRUE(ParseText(s.text, textPercent, textLeft));
        EXPECT_EQ(textPercent, s.percent);
        EXPECT_LT(s.percent, 100);
        EXPECT_LT(s.position, kRange);
        if (before) {
            EXPECT_GE(s.position, before->position);
            EXPECT_GE(s.percent, before->percent);
            EXPECT_GE(s.progress.imageSent, before->progress.imageSent);
        }
        EXPECT_LE(s.progress.imageSent, s.progress.imageTotal);
        // The percent is the share of the estimate behind, read from the
        // time left the text shows...
        EXPECT_EQ(s.percent, std::min(99, int(std::floor((estimate - s.left) / estimate * 100))));
        EXPECT_NEAR(textLeft, s.left, 0.5 + 1e-9);
        // ...and the time left follows the clock (a write's time on the wire
        // counts once it is out).
        EXPECT_NEAR(s.elapsed + s.left, estimate, 0.2);
        before = &s;
    }
    EXPECT_GE(samples.back().percent, 98) << "the estimate is the whole run";

    // The last report, before the end: full, without the time left.
    EXPECT_EQ(last.progress.cause, ProgressCause::End);
    EXPECT_EQ(last.text, "100%");
    EXPECT_EQ(last.position, kRange);
    EXPECT_EQ(last.progress.imageSent, last.progress.imageTotal);
    EXPECT_EQ(last.progress.imageTotal, std::uint64_t(rig.plan.bootLength) + rig.plan.dataBytes);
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
// left; the next start empties it, whatever the last run's waits were.
TEST(OneBar, ACancelledRunStopsWhereItWasAndTheNextStartsEmpty) {
    BarRig rig({"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}});
    int ticks = 0;
    rig.clock.onTick = [&] {
        rig.session.Refresh();
        if (++ticks == 150) rig.session.Cancel();
    };
    ASSERT_EQ(rig.Run().outcome, Outcome::Cancelled);
    const std::vector<Sample> first = rig.log.samples();
    ASSERT_GE(first.size(), 2u);
    const Sample& stopped = first.back();
    const Sample& before = first[first.size() - 2];
    EXPECT_EQ(stopped.progress.cause, ProgressCause::End);
    EXPECT_GT(stopped.percent, 0);
    EXPECT_GE(stopped.position, before.position);
    EXPECT_LT(stopped.position, kRange);
    EXPECT_EQ(stopped.text, std::to_string(stopped.percent) + "%");
    // Nothing more once the run has ended.
    rig.time.advance(10s);
    EXPECT_FALSE(rig.session.Refresh());

    rig.clock.onTick = [&] { rig.session.Refresh(); };
    ASSERT_EQ(rig.Run().outcome, Outcome::Complete);
    const Sample next = rig.log.samples().at(first.size());
    EXPECT_EQ(next.position, 0);
    EXPECT_EQ(next.text.rfind("0%  ", 0), 0u) << next.text;
    EXPECT_NEAR(next.left, rig.plan.estimatedSeconds - next.elapsed, 0.2);
}

}  // namespace
}  // namespace tavrin::testing
