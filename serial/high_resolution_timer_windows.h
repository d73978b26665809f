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

    // Sleeps until `deadline` (the last millisecond is spun out, as a timer
    // fires a few hundred microseconds late at best), never returning early;
    // false at once when `abort` (an event, or nullptr for none) is signalled
    // first, or at the start of the spun-out end.
    bool waitUntil(std::chrono::steady_clock::time_point deadline, HANDLE abort = nullptr);

private:
    HANDLE timer_;
};

}  // namespace tavrin
