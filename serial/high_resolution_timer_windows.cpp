// SPDX-License-Identifier: MIT
#include "serial/high_resolution_timer_windows.h"

#include <algorithm>
#include <thread>

#include "serial/timer_lead.h"

// Windows 10 1803's flag, newer than the MinGW headers.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tavrin {

namespace {

using Clock = std::chrono::steady_clock;

// Every timer of the process fires about as late as the others: one lead,
// learnt from them all, sets each early (see timer_lead.h).
TimerLead gLead;

}  // namespace

// Windows 10 1803 and later (and wine) have timers that keep their own time;
// an older Windows gets an ordinary timer, which is no worse than a sleep.
HighResolutionTimer::HighResolutionTimer()
    : timer_(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {
    if (!timer_) timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

HighResolutionTimer::~HighResolutionTimer() {
    if (timer_) ::CloseHandle(timer_);
}

bool HighResolutionTimer::waitUntil(Clock::time_point deadline, HANDLE abort) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::duration left = deadline - now;
        if (left <= left.zero()) return true;
        // Set early by the lead; when it fires before the deadline, the
        // next round waits for what is left.
        const Clock::duration lead = gLead.lead();
        const Clock::duration delay = left > lead ? left - lead : left;
        if (!block(delay, abort)) return false;
        gLead.learn(Clock::now() - (now + delay));
    }
}

bool HighResolutionTimer::block(Clock::duration delay, HANDLE abort) {
    if (!timer_) {  // no timer could be made: a plain sleep, still never early
        if (abort && ::WaitForSingleObject(abort, 0) == WAIT_OBJECT_0) return false;
        std::this_thread::sleep_for(delay);
        return true;
    }
    using Ticks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;  // the timer's 100 ns
    // Negative: relative to now. Rounded up so it cannot fire early.
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(std::chrono::ceil<Ticks>(delay).count(), 1);
    ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
    // The abort first: when both are signalled, the wait names the first.
    const HANDLE handles[2] = {abort, timer_};
    const DWORD count = abort ? 2 : 1;
    const DWORD woke = ::WaitForMultipleObjects(count, handles + (2 - count), FALSE, INFINITE);
    if (abort && woke == WAIT_OBJECT_0) {
        ::CancelWaitableTimer(timer_);
        return false;
    }
    if (woke != WAIT_OBJECT_0 + count - 1) std::this_thread::sleep_for(delay);  // a failed wait still waits
    return true;
}

}  // namespace tavrin
