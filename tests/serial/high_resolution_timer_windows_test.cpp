// SPDX-License-Identifier: MIT
// The timer that paces writes and the last stretch of each delay on Windows
// (run under wine): never over before its time, however short or long the
// wait, an abort ends it at once, and it waits without keeping a core busy.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "serial/high_resolution_timer_windows.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// CPU time (user and kernel) the calling thread has used.
std::chrono::nanoseconds ThreadCpuTime() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ticks = [](FILETIME t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

TEST(HighResolutionTimer, NeverEndsBeforeItsTime) {
    HighResolutionTimer timer;
    // Past, shorter than the timer's lateness, about as long, and longer.
    for (const std::chrono::microseconds after : {-1000us, 0us, 50us, 300us, 1200us, 7000us, 25000us}) {
        SCOPED_TRACE(after.count());
        for (int i = 0; i < 5; ++i) {
            const auto deadline = Clock::now() + after;
            EXPECT_TRUE(timer.waitUntil(deadline));
            EXPECT_GE(Clock::now(), deadline);
        }
    }
}

// Packets at the higher bauds take a few ms on the wire, and each is waited
// out: those waits must sleep, not spin on the clock.
TEST(HighResolutionTimer, ShortWaitsLeaveTheCpuIdle) {
    HighResolutionTimer timer;
    const auto cpuBefore = ThreadCpuTime();
    const auto began = Clock::now();
    for (int i = 0; i < 200; ++i) timer.waitUntil(Clock::now() + 1500us);
    const auto cpu = ThreadCpuTime() - cpuBefore;
    const auto wall = Clock::now() - began;
    EXPECT_LT(cpu, wall / 5) << "cpu " << cpu.count() / 1000 << " us in " << wall.count() / 1000 << " us";
}

TEST(HighResolutionTimer, AnAbortEndsItAtOnce) {
    HighResolutionTimer timer;
    const HANDLE abort = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(abort, nullptr);
    ::SetEvent(abort);
    EXPECT_FALSE(timer.waitUntil(Clock::now() + 100us, abort)) << "shorter than the timer's lateness";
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
