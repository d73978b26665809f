// SPDX-License-Identifier: MIT
#pragma once
// The device's sense of time: arrival moments on the monotonic clock, and
// gaps between them, to the nanosecond.

#include <chrono>

namespace tavrin::device {

struct DeviceTime {
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    static TimePoint now() { return std::chrono::steady_clock::now(); }
};

}  // namespace tavrin::device
