// SPDX-License-Identifier: MIT
// Console control events, called as the system calls the handler: the console
// closing, logoff and shutdown cannot be caused from a program (nor under
// wine), and after their handler returns Windows ends the process.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "console/console_signals.h"
#include "console/console_signals_windows.h"

namespace tavrin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Event {
    DWORD code;
    const char* name;
};

// Ctrl-C and Ctrl-Break cancel and the program goes on to its own end.
TEST(ConsoleControlEvents, CtrlCAndCtrlBreakCancelOnceAndReturnAtOnce) {
    for (const Event e : {Event{CTRL_C_EVENT, "Ctrl-C"}, Event{CTRL_BREAK_EVENT, "Ctrl-Break"}}) {
        SCOPED_TRACE(e.name);
        std::atomic<int> stops{0};
        StopSignals signals([&] { ++stops; });
        for (int i = 0; i < 2; ++i) {
            auto handled = std::async(std::launch::async, [&] { return ConsoleControlHandler(e.code); });
            ASSERT_EQ(handled.wait_for(seconds(2)), std::future_status::ready) << "the handler held the program";
            EXPECT_TRUE(handled.get());
        }
        EXPECT_EQ(stops.load(), 1);
        EXPECT_TRUE(signals.received());
    }
}

// A closing console ends the process as soon as the handler returns: it must
// cancel, then hold the process until the work has ended and the port is
// closed. Each case starts a new StopSignals, as each run of a command does.
TEST(ConsoleControlEvents, ClosingCancelsAndHoldsTheProcessUntilTheWorkHasEnded) {
    for (const Event e : {Event{CTRL_CLOSE_EVENT, "close"}, Event{CTRL_LOGOFF_EVENT, "logoff"},
                          Event{CTRL_SHUTDOWN_EVENT, "shutdown"}}) {
        SCOPED_TRACE(e.name);
        std::promise<void> stopRequested;
        auto signals = std::make_unique<StopSignals>([&] { stopRequested.set_value(); });
        auto handled = std::async(std::launch::async, [&] { return ConsoleControlHandler(e.code); });
        ASSERT_EQ(stopRequested.get_future().wait_for(seconds(2)), std::future_status::ready) << "no cancel";
        EXPECT_EQ(handled.wait_for(milliseconds(300)), std::future_status::timeout)
            << "the handler let the process end while the work was still running";
        signals.reset();  // the command has ended its downloads
        ASSERT_EQ(handled.wait_for(seconds(2)), std::future_status::ready) << "the handler still holds the process";
        EXPECT_TRUE(handled.get());
    }
}

// An event that comes when no command is running (as the last one ends) is
// taken and dropped: nothing to cancel, nothing to wait for.
TEST(ConsoleControlEvents, WithNothingRunningEveryEventIsDropped) {
    { StopSignals ended([] {}); }
    for (const DWORD code : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        SCOPED_TRACE(code);
        auto handled = std::async(std::launch::async, [&] { return ConsoleControlHandler(code); });
        ASSERT_EQ(handled.wait_for(seconds(2)), std::future_status::ready);
        EXPECT_TRUE(handled.get());
    }
}

}  // namespace
}  // namespace tavrin
