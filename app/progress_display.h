#pragma once
// The progress bar: what ProgressBarModel says, drawn at every step, and its
// text counted down a few times a second while a download runs, so the long
// delays show the program is alive.

#include <QObject>
#include <cstdint>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/progress_bar_model.h"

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

    // The steps of a download, as ProgressBarModel has them.
    void beginStart(const DownloadPlan& plan);
    void undoStart();
    void follow(const DownloadPlan& plan, const DownloadEngine& engine);
    void end(bool complete);

private:
    void draw();
    void drawText();

    QProgressBar* bar_;
    QTimer* timer_;
    ProgressBarModel model_;
};

}  // namespace tavrin
