// SPDX-License-Identifier: MIT
// The real clock's waits, in real time: never over before their delay, the
// next step's preparation run once on the way, a stop seen at once.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/clock.h"
#include "engine/manual_reset_event.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

TEST(SteadyClock, APreparingWaitRunsItsPreparationOnceAndIsNeverOverEarly) {
    // Shorter than the preparation's lead, about as long, and longer.
    for (const auto delay : {0ms, 5ms, 20ms, 45ms}) {
        SCOPED_TRACE(delay.count());
        SteadyClock clock;
        ManualResetEvent stop;
        int prepared = 0;
        const auto deadline = std::chrono::steady_clock::now() + delay;
        EXPECT_FALSE(clock.waitForStopPreparing(stop, delay, [&] { ++prepared; }));
        EXPECT_GE(std::chrono::steady_clock::now(), deadline);
        EXPECT_EQ(prepared, 1);
    }
}

TEST(SteadyClock, AStopEndsAPreparingWaitWithoutItsPreparation) {
    SteadyClock clock;
    ManualResetEvent stop;
    int prepared = 0;
    stop.set();
    EXPECT_TRUE(clock.waitForStopPreparing(stop, 10s, [&] { ++prepared; }));
    stop.reset();

    std::thread stopper([&] {
        std::this_thread::sleep_for(30ms);
        stop.set();
    });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(clock.waitForStopPreparing(stop, 60s, [&] { ++prepared; }));
    EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
    stopper.join();
    EXPECT_EQ(prepared, 0);
}

}  // namespace
}  // namespace tavrin
