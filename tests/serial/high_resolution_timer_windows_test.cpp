// The timer that paces writes and the last stretch of each delay on Windows
// (run under wine): never over before its time, whether it sleeps or spins
// the end out, and an abort ends it at once.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "serial/high_resolution_timer_windows.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(HighResolutionTimer, NeverEndsBeforeItsTime) {
    HighResolutionTimer timer;
    // Past, inside the spun-out end, just beyond it, and a sleep.
    for (const std::chrono::microseconds after : {-1000us, 0us, 300us, 1200us, 7000us, 25000us}) {
        SCOPED_TRACE(after.count());
        for (int i = 0; i < 5; ++i) {
            const auto deadline = Clock::now() + after;
            EXPECT_TRUE(timer.waitUntil(deadline));
            EXPECT_GE(Clock::now(), deadline);
        }
    }
}

TEST(HighResolutionTimer, AnAbortEndsItAtOnce) {
    HighResolutionTimer timer;
    const HANDLE abort = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(abort, nullptr);
    ::SetEvent(abort);
    EXPECT_FALSE(timer.waitUntil(Clock::now() + 500us, abort)) << "in the spun-out end";
    EXPECT_FALSE(timer.waitUntil(Clock::now() + 60s, abort));

    ::ResetEvent(abort);
    std::thread aborter([&] {
        std::this_thread::sleep_for(20ms);
        ::SetEvent(abort);
    });
    const auto began = Clock::now();
    EXPECT_FALSE(timer.waitUntil(began + 60s, abort));
    EXPECT_LT(Clock::now() - began, 30s);
    aborter.join();
    ::CloseHandle(abort);
}

}  // namespace
}  // namespace tavrin
