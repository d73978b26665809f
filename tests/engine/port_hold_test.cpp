// SPDX-License-Identifier: MIT
// The port belongs to a download from its start to its end, across every
// reopen, and a port that hangs up ends the download at once.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>
#include <thread>

#include "engine/exit_codes.h"
#include "protocol/download_states.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

TestImageSpec BootImage() { return {"VORTA M1", Pattern(1030), {{0x08010000, Pattern(1500)}, {0x20000000, Pattern(3)}}}; }

TEST(PortHold, IsTakenOnceForTheWholeDownloadAndGivenUpAtItsEnd) {
    EngineRig rig(BootImage());
    bool heldAtEveryOpen = true;
    rig.port.onOpen([&](int) { heldAtEveryOpen = heldAtEveryOpen && rig.port.claimed(); });
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_EQ(rig.port.claims(), 1);
    EXPECT_GT(rig.port.opens(), 5);
    EXPECT_TRUE(heldAtEveryOpen);
    EXPECT_FALSE(rig.port.claimed());
}

TEST(PortHold, TheTestCodeGivesThePortUpToo) {
    EngineRig rig(BootImage());
    ASSERT_TRUE(rig.StartTest().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_EQ(rig.port.claims(), 1);
    EXPECT_FALSE(rig.port.claimed());
}

TEST(PortHold, APortThatCannotBeHeldIsOpenCommPortFailWithTheReason) {
    for (const bool test : {false, true}) {
        SCOPED_TRACE(test ? "test" : "download");
        EngineRig rig(BootImage());
        rig.port.failClaim("in use by process 4242");
        const StartResult start = test ? rig.StartTest() : rig.Start();
        EXPECT_FALSE(start.started);
        EXPECT_EQ(start.refusal.outcome, Outcome::OpenFailed);
        EXPECT_EQ(start.refusal.message, "Open CommPort Fail");
        EXPECT_EQ(start.refusal.reason, "COM1: in use by process 4242");
        EXPECT_EQ(start.refusal.exitCode, kExitOpenFailed);
        EXPECT_EQ(rig.engine.LastPortError(), "COM1: in use by process 4242");
        EXPECT_TRUE(rig.window.ends().empty()) << "a refused start is returned, not reported";
        EXPECT_EQ(rig.port.opens(), 0);
        EXPECT_FALSE(rig.engine.IsBusy());
    }
}

// Holds the download at its wait before `state`'s step, with the session's
// receive watcher waiting for input: where a hang-up is first seen.
void WaitBeforeWithTheWatcherWaiting(EngineRig& rig, std::int32_t state) {
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state));
    ASSERT_TRUE(rig.port.awaitInputWaiter(5s));
}

// The adapter is pulled (or the other end closes) while the worker waits:
// the receive watcher sees the hang-up, and the download ends then, not at
// the next write up to 20 s later.
class HangUpWhileWaiting : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(HangUpWhileWaiting, EndsTheDownloadAtOnceAsAWriteFailure) {
    EngineRig rig(BootImage());
    ASSERT_NO_FATAL_FAILURE(WaitBeforeWithTheWatcherWaiting(rig, GetParam()));
    const std::size_t writes = rig.port.writes().size();
    const Clock::TimePoint pulled = rig.time.now();

    rig.port.hangUp();
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::WriteFailed);
    EXPECT_EQ(rig.time.now(), pulled) << "the delay was waited out";
    EXPECT_EQ(rig.port.writes().size(), writes);
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"Write CommPort Fail"});
    EXPECT_TRUE(rig.window.idle());
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.port.claimed());
    for (const auto& s : rig.window.statusTexts()) EXPECT_NE(s, "Download Complete!");

    // Plugged in again, the next download runs whole.
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
}

INSTANTIATE_TEST_SUITE_P(Engine, HangUpWhileWaiting,
                         ::testing::Values(state::kBootIdentify, state::kSignatureBlock, state::kFirstBlock,
                                           state::kFirstBlock + 2),
                         [](const auto& info) { return std::to_string(info.param); });

// A device that answered keeps the input ready, so the watcher looks for a
// hang-up now and then instead of waiting on the line; the hang-up is still
// seen while the worker waits, not at the next write.
TEST(PortHold, AHangUpAfterAnAnswerEndsTheDownloadAtOnce) {
    EngineRig rig(BootImage());
    ASSERT_NO_FATAL_FAILURE(WaitBeforeWithTheWatcherWaiting(rig, state::kFirstBlock));
    rig.port.injectInput(3);
    ASSERT_TRUE(rig.port.awaitHangUpLooks(1, 5s)) << "the watcher did not take the answer";
    const std::size_t writes = rig.port.writes().size();
    const Clock::TimePoint pulled = rig.time.now();

    rig.port.hangUp();
    auto idle = std::async(std::launch::async, [&] { return rig.engine.WaitUntilIdle(); });
    const bool atOnce = idle.wait_for(5s) == std::future_status::ready;
    rig.clock.hold(false);  // else a watcher that never looks would hold the test for ever
    rig.clock.release();
    EXPECT_TRUE(atOnce) << "the hang-up was not seen while the worker waited";
    EXPECT_EQ(idle.get().outcome, Outcome::WriteFailed);
    EXPECT_EQ(rig.time.now(), pulled) << "the 20 s delay was waited out";
    EXPECT_EQ(rig.port.writes().size(), writes);
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"Write CommPort Fail"});
}

// After End the device has the whole image; a device that resets, or a
// simulator that exits, takes the line with it, and that is no failure.
class HangUpAfterEnd : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(HangUpAfterEnd, LetsTheDownloadComplete) {
    EngineRig rig(BootImage());
    ASSERT_NO_FATAL_FAILURE(WaitBeforeWithTheWatcherWaiting(rig, GetParam()));
    const std::size_t writes = rig.port.writes().size();
    ASSERT_EQ(Text(rig.port.writes().back().bytes), "END");

    rig.port.hangUp();
    rig.clock.hold(false);
    rig.clock.release();
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_EQ(rig.port.writes().size(), writes);
    EXPECT_TRUE(rig.window.messages().empty());
    EXPECT_EQ(rig.window.status(), "Download Complete!");
    EXPECT_FALSE(rig.port.claimed());
}

INSTANTIATE_TEST_SUITE_P(Engine, HangUpAfterEnd, ::testing::Values(state::kWaitForDevice, state::kFinished),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace tavrin::testing
