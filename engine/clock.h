// SPDX-License-Identifier: MIT
#pragma once
// The engine's sense of time. The real clock waits on the monotonic clock; the
// virtual clock lets tests run a 40-second download in milliseconds.

#include <chrono>
#include <functional>
#include <memory>

#include "engine/manual_reset_event.h"

namespace tavrin {

using Milliseconds = std::chrono::milliseconds;

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    // Waits until `stop` is set (true) or `delay` has passed (false). Never
    // returns false before the whole delay has passed.
    virtual bool waitForStop(ManualResetEvent& stop, Duration delay) = 0;
    // The same wait, with `prepare` (the next step's work that can be done
    // early) run on the way unless stop comes first. Here it runs once the
    // delay has passed; the real clock runs it near the end of the delay
    // instead, so what it costs is not added to the wait.
    virtual bool waitForStopPreparing(ManualResetEvent& stop, Duration delay, const std::function<void()>& prepare) {
        if (waitForStop(stop, delay)) return true;
        prepare();
        return false;
    }
};

// The monotonic system clock. Its waits end as close after their delay as the
// system allows; each platform has its own (clock_posix.cpp, clock_windows.cpp).
class SteadyClock final : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool waitForStop(ManualResetEvent& stop, Duration delay) override;
    // Runs `prepare` kPrepareLead before the end of the delay (at once when
    // the delay is shorter).
    bool waitForStopPreparing(ManualResetEvent& stop, Duration delay, const std::function<void()>& prepare) override;
    // Long enough for a step's preparation (opening and reading the image:
    // a few ms, more on a busy machine) to be done before the delay is.
    static constexpr std::chrono::milliseconds kPrepareLead{20};
};

// Time that only moves when someone waits or calls advance(): a wait for a
// delay returns at once (unless stop is set) with the clock moved on by it.
// Thread-safe; several threads see one time line.
class VirtualClock final : public Clock {
public:
    TimePoint now() override;
    bool waitForStop(ManualResetEvent& stop, Duration delay) override;
    void advance(Duration by);

private:
    std::mutex mutex_;
    TimePoint now_{};
};

}  // namespace tavrin
