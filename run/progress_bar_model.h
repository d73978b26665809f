// SPDX-License-Identifier: MIT
#pragma once
// What a download's progress bar shows, whatever draws it (both windows and
// the command line): one bar over the whole run, the boot phase, the main
// phase and the fixed waits alike. The protocol's waits take most of a
// download's time, so the bar follows time: the share of the plan's estimate
// that is behind, read from the same time left the text shows, so the two
// agree. It never goes back, and it is full only once the download is
// complete: an operator who sees 100 % may unplug the unit.
// It is fed what the engine pushes (bytes and waits) and asked for a report
// at any moment. One thread at a time: even a report moves the bar on.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/download_plan.h"
#include "engine/engine_reports.h"
#include "run/run_observer.h"

namespace tavrin {

// "boot", "main"
const char* progressPhaseName(ProgressPhase phase);

class ProgressBarModel {
public:
    // `clock` is the engine's: the bar runs on the download's time.
    explicit ProgressBarModel(Clock& clock) : clock_(clock) {}

    // A download is about to start: the bar starts over, empty, with the
    // whole download's time left.
    void begin(const DownloadPlan& plan);
    // The engine's reports: the bytes of the phase it is in (they name the
    // phase; the bar itself follows time), and each wait of its worker.
    void bytes(const ProgressReport& report);
    void wait(const WorkerWait& wait);
    // The download ended: the time left goes and the bar stays where it was;
    // a complete download fills it.
    void end(bool complete);

    // The worker's last wait; none before the first.
    const std::optional<WorkerWait>& currentWait() const { return wait_; }
    // The time left is counting: the bar and its text change with time alone.
    bool counting() const { return counting_; }
    // Where the download is now.
    RunProgress report(ProgressCause cause);

private:
    // The time left, never rising: a step that runs late holds the bar
    // rather than taking it back.
    double left();
    // The share of the run behind, 0 to 1.
    double share();

    Clock& clock_;
    ProgressReport bytes_;
    std::optional<WorkerWait> wait_;
    bool counting_ = false;
    bool complete_ = false;
    DownloadPlan plan_;
    double left_ = 0;
};

}  // namespace tavrin
