#pragma once
// The progress bar: the engine's 32-bit range and position, shifted down to
// the bar's int where needed and drawn at every step, and the bar's text:
// the percent and, while a download runs, the time left, counted down a few
// times a second so the long delays show the program is alive.

#include <QObject>
#include <cstdint>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"

class QProgressBar;
class QTimer;

namespace tavrin {

class ProgressDisplay : public QObject {
    Q_OBJECT
public:
    // `clock` is the engine's: the time left runs on the download's time.
    ProgressDisplay(QProgressBar* bar, Clock& clock, QObject* parent);

    // The engine's window operations.
    void setRange(std::uint32_t high);
    void setPosition(std::uint32_t position);

    // A download is about to start: the bar starts over, empty, with the
    // image's range and the whole download's time left.
    void beginStart(const DownloadPlan& plan);
    // The start was refused: the bar as it was before.
    void undoStart();
    // The download runs: the time left counts down through the worker's waits.
    void follow(const DownloadPlan& plan, const DownloadEngine& engine);
    // The download ended: the time left goes; a complete download fills the
    // bar (its range counts the section table too, which no block carries).
    void end(bool complete);

private:
    struct Shown {
        std::uint32_t range = 100;
        std::uint32_t position = 0;
        bool text = false;  // no text until the first download
    };
    void draw();
    void drawText();

    QProgressBar* bar_;
    Clock& clock_;
    QTimer* timer_;
    Shown shown_;
    Shown beforeStart_;
    bool counting_ = false;
    DownloadPlan plan_;
    const DownloadEngine* engine_ = nullptr;
};

}  // namespace tavrin
