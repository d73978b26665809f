// SPDX-License-Identifier: MIT
#pragma once
// Waits that end at their deadline, not at the next tick of the system clock:
// Windows rounds plain sleeps and timed waits up to its tick (15.6 ms unless
// some program asked for less), far coarser than a packet's wire time.

#include <windows.h>

#include <chrono>

namespace tavrin {

class HighResolutionTimer {
public:
    HighResolutionTimer();
    ~HighResolutionTimer();
    HighResolutionTimer(const HighResolutionTimer&) = delete;
    HighResolutionTimer& operator=(const HighResolutionTimer&) = delete;

    // Blocks until `deadline`, never returning early; false at once when
    // `abort` (an event, or nullptr for none) is signalled first.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, HANDLE abort = nullptr);

private:
    // Blocks for `delay` (or until `abort`); false when `abort` came first.
    bool block(std::chrono::steady_clock::duration delay, HANDLE abort);

    HANDLE timer_;
};

}  // namespace tavrin
