// SPDX-License-Identifier: MIT
// A command that holds nothing to close ends at once on a stop signal, with
// the code it named, whether the signal came before it said so or after.
// Each case runs in a process of its own: the signals are the process's.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/console_signals.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

struct StopSignal {
    int number;
    const char* name;
};
constexpr StopSignal kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// Gives the held signals' thread time to end the process; returns if it did not.
void WaitToBeEnded() { std::this_thread::sleep_for(10s); }

TEST(EndOnStopSignalsDeathTest, ASignalEndsTheProcessWithTheNamedCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const StopSignal s : kStopSignals) {
        SCOPED_TRACE(s.name);
        EXPECT_EXIT(
            {
                TakeStopSignals();
                EndOnStopSignals(7);
                ::kill(::getpid(), s.number);
                WaitToBeEnded();
            },
            ::testing::ExitedWithCode(7), "");
        // Before the command said how it takes them: kept, then acted on at once.
        EXPECT_EXIT(
            {
                TakeStopSignals();
                ::kill(::getpid(), s.number);
                for (int i = 0; i < 5000 && !StopSignalPending(); ++i) std::this_thread::sleep_for(1ms);
                EndOnStopSignals(9);
                WaitToBeEnded();
            },
            ::testing::ExitedWithCode(9), "");
    }
}

}  // namespace
}  // namespace tavrin::testing
