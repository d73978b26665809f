// SPDX-License-Identifier: MIT
#pragma once
// What a front end hears of a run, one way: that it started, the status
// line, its progress and its end. A RunSession calls these on the engine's
// threads (and on the thread that asks it to refresh) and never waits for an
// answer: each front end takes the report and returns at once (posting it to
// its own thread, or to its output queue). Whatever a window shows or a
// console prints is its own business.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/download_plan.h"
#include "engine/engine_reports.h"
#include "engine/run_end.h"

namespace tavrin {

// A run the engine took: what it is, on which port, and for a download its
// plan (the way in, the blocks and the time it takes).
struct RunStart {
    RunKind kind = RunKind::Download;
    std::string port;
    std::optional<DownloadPlan> plan;  // downloads only
};

// Why a progress report came: bytes went out, time went by (the front end's
// refresh), or the download ended (its last report, before the end).
enum class ProgressCause { Bytes, Time, End };

// Where a download is: one bar over the whole run, the boot phase, the main
// phase and the fixed waits alike. The waits take most of the time, so the
// share follows time (the share of the plan's estimate behind, from the same
// time left the text shows). Report after report it never goes back, and it
// is whole only once the download is complete.
struct RunProgress {
    ProgressCause cause = ProgressCause::Bytes;
    ProgressPhase phase = ProgressPhase::Main;
    std::uint32_t phaseSent = 0;   // bytes of the phase, as the engine counts them
    std::uint32_t phaseTotal = 0;  // the phase's range (the main one counts the section table too)
    std::uint64_t imageSent = 0;   // of the image's bytes: the boot section, then the sections
    std::uint64_t imageTotal = 0;
    double fraction = 0;           // 0 to 1; 1 only once complete
    // While the download runs; none once it has ended.
    std::optional<double> secondsLeft;

    // Whole percent, rounded down: below 100 until the download is complete.
    int percent() const;
    // The bar's position in `range` steps: below `range` until complete.
    int barPosition(int range) const;
    // "42%", and "42%  1:05 left" while the download runs.
    std::string text() const;
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The engine took the run: before any other report of it.
    virtual void started(const RunStart& start) = 0;
    virtual void statusText(const std::string& text) = 0;
    virtual void progress(const RunProgress& progress) = 0;
    // Exactly once for every run that started, after its last status and
    // progress, once the port is given up.
    virtual void ended(const RunEnd& end) = 0;
};

}  // namespace tavrin
