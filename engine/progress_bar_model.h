// SPDX-License-Identifier: MIT
#pragma once
// What a download's progress bar shows, whatever draws it (both windows and
// the command line): one bar over the whole run, the boot phase, the main
// phase and the fixed waits alike. The protocol's waits take most of a
// download's time, so the bar follows time: the share of the plan's estimate
// that is behind, read from the same time left the text shows, so the two
// agree. It never goes back, and it is full only once the download is
// complete: an operator who sees 100 % may unplug the unit.
// One thread at a time: even the const readers move the bar on (see left()),
// so a front end reads and feeds it from the thread that draws it.

#include <cstdint>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/window_operations.h"

namespace tavrin {

// "boot", "main"
const char* progressPhaseName(ProgressPhase phase);

class ProgressBarModel {
public:
    // The steps of the bar: a tenth of a percent each.
    static constexpr int kBarRange = 1000;

    // `clock` is the engine's: the bar runs on the download's time.
    explicit ProgressBarModel(Clock& clock) : clock_(clock) {}

    // The engine's progress reports: the bytes of the phase it is in. They
    // name the phase; the bar itself follows time.
    void setRange(std::uint32_t high) { bytes_.total = high; }
    void setPosition(std::uint32_t position) { bytes_.sent = position; }
    void report(const ProgressReport& report);

    // A download is about to start: the bar starts over, empty, with the
    // whole download's time left.
    void beginStart(const DownloadPlan& plan);
    // The download runs: the bar and the time left follow the worker's waits.
    void follow(const DownloadPlan& plan, const DownloadEngine& engine);
    // The download ended: the time left goes and the bar stays where it was;
    // a complete download fills it.
    void end(bool complete);

    int barRange() const { return kBarRange; }
    int barPosition() const;
    // No text until the first download.
    bool textVisible() const { return textVisible_; }
    // The time left is counting: the bar and its text change with time alone.
    bool counting() const { return counting_; }
    // "42%", and "42%  1:05 left" while a download runs.
    std::string text() const;

    // Whole percent, rounded down: below 100 until the download is complete.
    int percent() const;
    // The time left as the text shows it (0 once the download has ended).
    double secondsLeft() const;
    ProgressPhase phase() const { return bytes_.phase; }
    std::uint32_t phaseSent() const { return bytes_.sent; }
    std::uint32_t phaseTotal() const { return bytes_.total; }

private:
    // The time left, never rising: a step that runs late holds the bar
    // rather than taking it back. Asking moves it on, so it is kept mutable.
    double left() const;
    // The share of the run behind, 0 to 1.
    double share() const;

    Clock& clock_;
    ProgressReport bytes_;
    bool textVisible_ = false;
    bool counting_ = false;
    bool complete_ = false;
    DownloadPlan plan_;
    const DownloadEngine* engine_ = nullptr;
    mutable double left_ = 0;
};

}  // namespace tavrin
