// SPDX-License-Identifier: MIT
#pragma once
// What the engine tells whoever runs it, one way: the status line, the bytes
// sent, each wait of the worker, and the end of each run. The engine calls
// these on its own threads and never waits for an answer: the listener (a
// RunSession in the product, a recorder in the engine's tests) takes the
// report and returns at once. What the run's time left and share are is
// worked out from these by the listener; nobody reads the engine for them.

#include <cstdint>
#include <string>

#include "engine/clock.h"
#include "engine/run_end.h"

namespace tavrin {

// A boot image is sent in two phases, each with a bar of its own: the boot
// section, then the sections.
enum class ProgressPhase { Boot, Main };

struct ProgressReport {
    ProgressPhase phase = ProgressPhase::Main;
    std::uint32_t sent = 0;   // bytes of this phase sent so far
    std::uint32_t total = 0;  // the phase's range (the main one counts the section table too)
};

// The worker's wait before a step: the state whose step comes next, when the
// wait began (the end of the previous step's write), and the bytes of the
// current section (or boot section) already sent. The time left counts down
// from it.
struct WorkerWait {
    std::int32_t state = 0;
    Clock::TimePoint since{};
    std::uint32_t sentInSection = 0;
};

class EngineReports {
public:
    virtual ~EngineReports() = default;

    virtual void statusText(const std::string& text) = 0;
    virtual void progress(const ProgressReport& report) = 0;
    // The worker begins to wait before a download's next step.
    virtual void waiting(const WorkerWait& wait) = 0;
    // Exactly once for every run that started, after its last status and
    // progress, once the port is given up.
    virtual void ended(const RunEnd& end) = 0;
};

}  // namespace tavrin
