// SPDX-License-Identifier: MIT
// The time left every progress display shows: the plan's time from the start
// of the worker's current wait, less what has passed of it; and the percent
// and "m:ss" texts the displays share.

#include "engine/time_left.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/download_plan.h"
#include "protocol/download_states.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

TestImageSpec Plain() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(2500)}}}; }
TestImageSpec Boot() { return {"VORTA M1", Pattern(3000), {{0x08010000, Pattern(10)}}}; }

DownloadPlan PlanOf(EngineRig& rig) { return rig.engine.LoadedPlan(); }

TEST(TimeLeft, CountsDownThroughTheDelayTheWorkerWaits) {
    EngineRig rig(Plain());
    const DownloadPlan plan = PlanOf(rig);
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);

    // Before the first step: the whole download.
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    const Clock::TimePoint start = rig.clock.now();
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, start), plan.estimatedSeconds, 1e-9);

    // The 20 s before the first block: the worker says since when it waits.
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock));
    const Clock::TimePoint t0 = rig.clock.now();
    ASSERT_TRUE(rig.engine.CurrentWait());
    EXPECT_EQ(rig.engine.CurrentWait()->state, state::kFirstBlock);
    EXPECT_EQ(rig.engine.CurrentWait()->since, t0);
    const double atStart = SecondsRemaining(plan, state::kFirstBlock, 0);
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, t0), atStart, 1e-9);
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, t0 + 5s), atStart - 5, 1e-9);
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, t0 + 19500ms), atStart - 19.5, 1e-9);
    // Past the delay (the step's own write): no further than the delay's end.
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, t0 + 40s), atStart - 20, 1e-9);
    EXPECT_LT(atStart, plan.estimatedSeconds - 11);  // the first 11 s are behind

    // Each block's delay counts from the end of the block before.
    rig.clock.release();
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    ASSERT_EQ(rig.engine.CurrentWait()->state, state::kFirstBlock + 1);
    const Clock::TimePoint t1 = rig.engine.CurrentWait()->since;
    EXPECT_GT(t1, t0 + 20s);  // after the first block's write
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, t1 + 50ms),
                SecondsRemaining(plan, state::kFirstBlock + 1, 1) - 0.05, 1e-9);

    rig.clock.hold(false);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_NEAR(SecondsLeft(plan, rig.engine, rig.clock.now()), 0, 1e-9);
}

TEST(TimeLeft, TheBootBlocksCountFromTheBootSection) {
    EngineRig rig(Boot());  // 3000 boot bytes: blocks of 1024, 1024, 952
    const DownloadPlan plan = PlanOf(rig);
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kBootBlocks));
    for (std::uint32_t sent = 0; sent <= 3; ++sent) {
        ASSERT_EQ(rig.engine.CurrentWait()->state, state::kBootBlocks);
        EXPECT_NEAR(SecondsLeft(plan, rig.engine, rig.clock.now()), SecondsRemaining(plan, state::kBootBlocks, sent), 1e-9)
            << sent << " boot blocks out";
        rig.clock.release();
        ASSERT_TRUE(rig.clock.awaitHeldWait());
    }
    rig.engine.Cancel();
}

TEST(TimeLeft, ANewStartForgetsTheLastRunsWait) {
    EngineRig rig(Plain());
    const DownloadPlan plan = PlanOf(rig);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    ASSERT_TRUE(rig.engine.CurrentWait());

    // Asked between the start and its worker's first wait: the whole download.
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    const std::optional<double> atStart = SecondsLeft(plan, rig.engine, rig.clock.now());
    EXPECT_NEAR(*atStart, plan.estimatedSeconds, 1e-9);
    rig.engine.Cancel();
}

TEST(TimeLeft, MinutesAndSecondsRoundToTheNearestSecond) {
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0:00"}, {0.49, "0:00"}, {0.5, "0:01"}, {59.6, "1:00"}, {41.34, "0:41"}, {3725, "62:05"}, {-3, "0:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(MinutesAndSeconds(c.seconds), c.text) << c.seconds;
}

TEST(TimeLeft, BarTextShowsTheTimeLeftOnlyWhileADownloadRuns) {
    EXPECT_EQ(ProgressBarText(45, std::nullopt), "45%");
    EXPECT_EQ(ProgressBarText(45, 65.2), "45%  1:05 left");
    EXPECT_EQ(ProgressBarText(99, 0.0), "99%  0:00 left");
}

}  // namespace
}  // namespace tavrin::testing
