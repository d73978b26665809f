// SPDX-License-Identifier: MIT
// A confirmed Cancel in every state of every path, and while a step is in the
// middle of its port work: nothing more is sent, the port is closed, the
// worker ends and the window is idle again.

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <future>
#include <thread>

#include "engine/exit_codes.h"
#include "engine/message_texts.h"
#include "protocol/download_states.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

TestImageSpec BootImage() { return {"VORTA M1", Pattern(1030), {{0x08010000, Pattern(1500)}, {0x20000000, Pattern(3)}}}; }
TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(1500)}, {0x20000000, Pattern(3)}}}; }

void ExpectCancelledAndQuiet(EngineRig& rig, std::size_t writesAtCancel) {
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Cancelled);
    EXPECT_FALSE(rig.engine.IsBusy());
    EXPECT_EQ(rig.port.writes().size(), writesAtCancel);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.port.claimed());
    EXPECT_TRUE(rig.window.idle());
}

class CancelInState : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(CancelInState, StopsAtOnceAndSendsNothingMore) {
    const std::int32_t target = GetParam();
    const bool boot = target >= state::kBootErase || target == state::kEntryFrame;
    EngineRig rig(boot ? BootImage() : PlainImage());
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(target));
    const std::size_t writes = rig.port.writes().size();

    rig.engine.Cancel();
    ExpectCancelledAndQuiet(rig, writes);
    EXPECT_NE(rig.window.statusTexts().empty() ? "" : rig.window.statusTexts().back(), "Download Complete!");
}

INSTANTIATE_TEST_SUITE_P(Engine, CancelInState,
                         ::testing::Values(state::kBootErase, state::kBootIdentify, state::kBootSize, state::kBootBlocks,
                                           state::kBootBreak, state::kBootNullFrame, state::kBootBackTo20k,
                                           state::kEntryFrame, state::kSignature, state::kSignatureBlock,
                                           state::kIdentify, state::kSize, state::kStart, state::kFirstBlock,
                                           state::kFirstBlock + 1, state::kWaitForDevice, state::kFinished),
                         [](const auto& info) { return std::to_string(info.param); });

// Cancel arrives while the worker is inside a reopen or a write: it waits for
// that port work to end, and the step sends nothing after it.
struct MidStepCase {
    const char* name;
    bool duringOpen;
    int nth;  // which open (1: the start's) or which write
};

class CancelMidStep : public ::testing::TestWithParam<MidStepCase> {};
void PrintTo(const MidStepCase& c, std::ostream* os) { *os << c.name; }

TEST_P(CancelMidStep, WaitsForThePortWorkThenSendsNothing) {
    const MidStepCase c = GetParam();
    EngineRig rig(BootImage());
    std::future<void> cancelling;
    std::atomic<std::size_t> writesAtCancel{0};
    auto cancelFromAnotherThread = [&] {
        writesAtCancel = rig.port.writes().size();
        cancelling = std::async(std::launch::async, [&] { rig.engine.Cancel(); });
        // Cancel cuts a write short once it has decided to stop; then it
        // waits for the port this step holds.
        while (rig.port.aborts() == 0) std::this_thread::sleep_for(1ms);
    };
    if (c.duringOpen)
        rig.port.onOpen([&, n = c.nth](int number) {
            if (number == n) cancelFromAnotherThread();
        });
    else
        rig.port.onWrite([&, n = c.nth](const WireWrite&) {
            if (rig.port.writes().size() == std::size_t(n)) cancelFromAnotherThread();
        });

    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Cancelled);
    ASSERT_TRUE(cancelling.valid());
    cancelling.get();
    ExpectCancelledAndQuiet(rig, writesAtCancel);
}

INSTANTIATE_TEST_SUITE_P(Engine, CancelMidStep,
                         ::testing::Values(MidStepCase{"ReopenAtErase", true, 2},
                                           MidStepCase{"ReopenAt20000", true, 3},
                                           MidStepCase{"ReopenBeforeSignature", true, 7},
                                           MidStepCase{"WriteOfErase", false, 1},
                                           MidStepCase{"WriteOfBootBlock", false, 4},
                                           MidStepCase{"WriteOfStart", false, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// The worker never holds the port while it reports: a front end that is slow
// to take a report, and cancels meanwhile, must not lock up.
struct WindowWaitCase {
    const char* name;
    const char* operation;  // the worker's report during which Cancel runs
    int failingWrite;       // 0: none
};

class CancelWhileTheWorkerWaitsForTheWindow : public ::testing::TestWithParam<WindowWaitCase> {};
void PrintTo(const WindowWaitCase& c, std::ostream* os) { *os << c.name; }

TEST_P(CancelWhileTheWorkerWaitsForTheWindow, Returns) {
    const WindowWaitCase c = GetParam();
    EngineRig rig(BootImage());
    if (c.failingWrite) rig.port.failWrite(c.failingWrite);
    std::atomic<bool> cancelReturned{false}, hookRan{false};
    rig.window.onOperation([&](const std::string& entry) {
        if (entry != c.operation || hookRan.exchange(true)) return;
        auto cancelled = std::async(std::launch::async, [&] { rig.engine.Cancel(); });
        cancelReturned = cancelled.wait_for(5s) == std::future_status::ready;
    });
    ASSERT_TRUE(rig.Start().started);
    rig.engine.WaitUntilIdle();
    EXPECT_TRUE(hookRan);
    EXPECT_TRUE(cancelReturned);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_TRUE(rig.window.idle());
}

INSTANTIATE_TEST_SUITE_P(Engine, CancelWhileTheWorkerWaitsForTheWindow,
                         ::testing::Values(WindowWaitCase{"EraseStatus", "status EB01", 0},
                                           WindowWaitCase{"BootRange", "range 1030", 0},
                                           WindowWaitCase{"BootBlockProgress", "position 1024", 0},
                                           WindowWaitCase{"BlockStatus", "status Downloading... 1/2", 0},
                                           WindowWaitCase{"WriteFailureEnd", "end write_failed", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real clock: a 10-second wait ends as soon as the stop event is set.
TEST(Cancel, EndsARealTimeDelayAtOnce) {
    VirtualClock unused;
    FakeSerialPort port;
    RecordingWindow window;
    SteadyClock clock;
    TempImageFile image(BuildTestImage(PlainImage()));
    DownloadEngine engine(window, port, clock);
    ASSERT_EQ(engine.LoadImageFile(image.path()).status, LoadStatus::Loaded);
    ASSERT_TRUE(engine.StartDownload(window.selectedPort()).started);
    // State 0 runs after 100 ms; then the worker waits 10 s before 50002.
    while (!window.lastWait() || window.lastWait()->state != state::kSignatureBlock)
        std::this_thread::sleep_for(5ms);
    const auto before = std::chrono::steady_clock::now();
    engine.Cancel();
    EXPECT_EQ(engine.WaitUntilIdle().outcome, Outcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    EXPECT_EQ(port.writes().size(), 1u);
}

TEST(Cancel, DestroyingABusyEngineStopsAndJoinsEverything) {
    auto rig = std::make_unique<EngineRig>(PlainImage());
    rig->clock.hold(true);
    ASSERT_TRUE(rig->Start().started);
    ASSERT_TRUE(rig->RunUntilWaitBefore(state::kFirstBlock));
    const std::size_t writes = rig->port.writes().size();
    rig->engine.~DownloadEngine();
    new (&rig->engine) DownloadEngine(rig->window, rig->port, rig->clock);
    EXPECT_FALSE(rig->port.isOpen());
    EXPECT_EQ(rig->port.writes().size(), writes);
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// Once End has gone out whole the device has every byte: a Cancel in the
// wait after it still cancels (nothing more is sent, exit 4), but the end
// says that the whole image and End were sent, so that nobody flashes a good
// unit again or scraps it. Before End is out whole, it is a plain cancel.
TEST(Cancel, AfterEndSaysTheDeviceHasTheWholeImage) {
    struct Case {
        const char* name;
        std::int32_t state;  // the wait Cancel comes in
        bool stallEnd;       // End's write never drains: Cancel cuts it short
        bool afterEnd;
    };
    // Blocks of 1024 and 476 bytes, then 3: End is the step after the third.
    const Case cases[] = {
        {"before the last block", state::kFirstBlock + 2, false, false},
        {"while End is written", state::kFirstBlock + 3, true, false},
        {"in the wait after End", state::kWaitForDevice, false, true},
        {"in the last step's wait", state::kFinished, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig(PlainImage());
        rig.clock.hold(true);
        ASSERT_TRUE(rig.Start().started);
        ASSERT_TRUE(rig.RunUntilWaitBefore(c.state));
        if (c.stallEnd) {
            rig.port.stallWrite(1);
            rig.clock.hold(false);
            rig.clock.release();
            ASSERT_TRUE(rig.port.awaitStalledWrite(5s));
        }
        const std::size_t writes = rig.port.writes().size();
        rig.engine.Cancel();
        const RunEnd end = rig.engine.WaitUntilIdle();
        EXPECT_EQ(end.outcome, Outcome::Cancelled);
        EXPECT_EQ(end.exitCode, kExitCancelled);
        EXPECT_EQ(rig.port.writes().size(), writes);
        if (c.afterEnd) {
            EXPECT_EQ(end.message, "cancelled after the whole image and END were sent");
            EXPECT_EQ(end.reason, "the device has the whole image; only the wait for its reset was cut short");
            EXPECT_EQ(end.bytesSent, 1503u);
        } else {
            EXPECT_EQ(end.message, "cancelled");
            EXPECT_EQ(end.reason, "");
        }
    }
}

// A Cancel (the command line's Ctrl-C) that comes once "Download Complete!"
// is shown finds the run complete and leaves it so.
TEST(Cancel, OnceCompleteIsShownTheRunStaysComplete) {
    EngineRig rig(PlainImage());
    rig.window.onOperation([&](const std::string& entry) {
        if (entry == std::string("status ") + text::kDownloadComplete) rig.engine.Cancel();
    });
    ASSERT_TRUE(rig.Start().started);
    const RunEnd end = rig.engine.WaitUntilIdle();
    EXPECT_EQ(end.outcome, Outcome::Complete);
    EXPECT_EQ(end.message, "Download Complete!");
    EXPECT_EQ(end.exitCode, kExitOk);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.port.claimed());
}

TEST(Cancel, CutsShortAWriteThatDoesNotDrain) {
    EngineRig rig(PlainImage());
    rig.port.stallWrite(1);  // the signature never leaves the port
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.port.awaitStalledWrite(5s));

    auto cancelling = std::async(std::launch::async, [&] { rig.engine.Cancel(); });
    ASSERT_EQ(cancelling.wait_for(5s), std::future_status::ready);
    // The write Cancel cut short is the cancel, not a failing port.
    ExpectCancelledAndQuiet(rig, 1);
    EXPECT_TRUE(rig.window.messages().empty());
}

}  // namespace
}  // namespace tavrin::testing
