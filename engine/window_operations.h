// SPDX-License-Identifier: MIT
#pragma once
// What the engine tells its front end, one way: the status line, the
// progress, and the end of each run. The engine calls these on its own
// threads and never waits for an answer: each front end takes the report and
// returns at once (posting it to its own thread, or to its output queue).
// Whatever a window shows or asks is its own business.

#include <cstdint>
#include <string>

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

class WindowOperations {
public:
    virtual ~WindowOperations() = default;

    virtual void statusText(const std::string& text) = 0;
    virtual void progress(const ProgressReport& report) = 0;
    // Exactly once for every run that started, after its last status and
    // progress, once the port is given up.
    virtual void ended(const RunEnd& end) = 0;
};

}  // namespace tavrin
