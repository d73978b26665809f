// SPDX-License-Identifier: MIT
#pragma once
// What a window's progress bar shows, whatever draws it: the engine's 32-bit
// range and position shifted down to the int a bar control takes, and the
// bar's text: the percent and, while a download runs, the time left.

#include <cstdint>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"

namespace tavrin {

class ProgressBarModel {
public:
    // `clock` is the engine's: the time left runs on the download's time.
    explicit ProgressBarModel(Clock& clock) : clock_(clock) {}

    // The engine's progress reports.
    void setRange(std::uint32_t high) { shown_.range = high; }
    void setPosition(std::uint32_t position) { shown_.position = position; }

    // A download is about to start: the bar starts over, empty, with the
    // image's range and the whole download's time left.
    void beginStart(const DownloadPlan& plan);
    // The download runs: the time left counts down through the worker's waits.
    void follow(const DownloadPlan& plan, const DownloadEngine& engine);
    // The download ended: the time left goes; a complete download fills the
    // bar (its range counts the section table too, which no block carries).
    void end(bool complete);

    // The range and position as the control takes them; like the classic
    // control, a position outside the range is clamped.
    int barRange() const;
    int barPosition() const;
    // No text until the first download.
    bool textVisible() const { return shown_.text; }
    // The time left is counting: the text changes with time alone.
    bool counting() const { return counting_; }
    std::string text() const;

private:
    struct Shown {
        std::uint32_t range = 100;
        std::uint32_t position = 0;
        bool text = false;
    };
    int shift() const;

    Clock& clock_;
    Shown shown_;
    bool counting_ = false;
    DownloadPlan plan_;
    const DownloadEngine* engine_ = nullptr;
};

}  // namespace tavrin
