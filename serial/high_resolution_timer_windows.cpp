#include "serial/high_resolution_timer_windows.h"

#include <thread>

// Windows 10 1803's flag, newer than the MinGW headers.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tavrin {

namespace {

// A timer fires a few hundred microseconds after its time at best (more on a
// busy machine or under wine); the last stretch is spun out on the clock.
constexpr std::chrono::microseconds kSpinStretch{1000};

bool SpinUntil(std::chrono::steady_clock::time_point deadline, HANDLE abort) {
    if (abort && ::WaitForSingleObject(abort, 0) == WAIT_OBJECT_0) return false;
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return true;
}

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

bool HighResolutionTimer::waitUntil(std::chrono::steady_clock::time_point deadline, HANDLE abort) {
    using Ticks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;  // the timer's 100 ns
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero()) return true;
        if (left <= kSpinStretch) return SpinUntil(deadline, abort);
        if (!timer_) {  // no timer could be made: a plain sleep, still never early
            if (abort && ::WaitForSingleObject(abort, 0) == WAIT_OBJECT_0) return false;
            std::this_thread::sleep_until(deadline);
            continue;
        }
        // Negative: relative to now. Rounded up so it cannot fire early.
        LARGE_INTEGER due;
        due.QuadPart = -std::chrono::ceil<Ticks>(left - kSpinStretch).count();
        ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
        const HANDLE handles[2] = {timer_, abort};
        const DWORD woke = ::WaitForMultipleObjects(abort ? 2 : 1, handles, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) {
            ::CancelWaitableTimer(timer_);
            return false;
        }
        if (woke != WAIT_OBJECT_0) std::this_thread::sleep_until(deadline);  // a failed wait still waits
    }
}

}  // namespace tavrin
