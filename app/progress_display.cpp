#include "app/progress_display.h"

#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "engine/time_left.h"

namespace tavrin {

namespace {

// How often the time left is redrawn: its seconds change on time.
constexpr int kCountdownMilliseconds = 250;

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar* bar, Clock& clock, QObject* parent)
    : QObject(parent), bar_(bar), clock_(clock), timer_(new QTimer(this)) {
    timer_->setInterval(kCountdownMilliseconds);
    connect(timer_, &QTimer::timeout, this, &ProgressDisplay::drawText);
    draw();
}

void ProgressDisplay::setRange(std::uint32_t high) {
    shown_.range = high;
    draw();
}

void ProgressDisplay::setPosition(std::uint32_t position) {
    shown_.position = position;
    draw();
}

void ProgressDisplay::beginStart(const DownloadPlan& plan) {
    beforeStart_ = shown_;
    shown_ = {plan.downloadTotal, 0, true};
    plan_ = plan;
    engine_ = nullptr;
    counting_ = true;
    draw();
}

void ProgressDisplay::undoStart() {
    shown_ = beforeStart_;
    counting_ = false;
    draw();
}

void ProgressDisplay::follow(const DownloadPlan& plan, const DownloadEngine& engine) {
    plan_ = plan;
    engine_ = &engine;
    timer_->start();
    drawText();
}

void ProgressDisplay::end(bool complete) {
    timer_->stop();
    counting_ = false;
    if (complete)
        shown_.position = shown_.range;
    draw();
}

void ProgressDisplay::draw() {
    int shift = 0;
    while ((shown_.range >> shift) > static_cast<std::uint32_t>(INT_MAX))
        ++shift;
    bar_->setRange(0, static_cast<int>(shown_.range >> shift));
    // Like the classic control, a position outside the range is clamped.
    bar_->setValue(static_cast<int>(std::min(shown_.position, shown_.range) >> shift));
    // The bar itself skips the repaint of a step smaller than one of its
    // chunks, and nothing would ever draw the last steps.
    bar_->update();
    drawText();
}

void ProgressDisplay::drawText() {
    bar_->setTextVisible(shown_.text);
    QString text = QString::number(PercentOf(shown_.position, shown_.range)) + QLatin1Char('%');
    if (counting_) {
        const double left = engine_ ? SecondsLeft(plan_, *engine_, clock_.now()) : plan_.estimatedSeconds;
        text += QStringLiteral("  %1 left").arg(QString::fromStdString(MinutesAndSeconds(left)));
    }
    bar_->setFormat(text);
}

}  // namespace tavrin
