#include "app/progress_display.h"

#include <QProgressBar>
#include <QTimer>

namespace tavrin {

namespace {

// How often the time left is redrawn: its seconds change on time.
constexpr int kCountdownMilliseconds = 250;

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar* bar, Clock& clock, QObject* parent)
    : QObject(parent), bar_(bar), timer_(new QTimer(this)), model_(clock) {
    timer_->setInterval(kCountdownMilliseconds);
    connect(timer_, &QTimer::timeout, this, &ProgressDisplay::drawText);
    draw();
}

void ProgressDisplay::setRange(std::uint32_t high) {
    model_.setRange(high);
    draw();
}

void ProgressDisplay::setPosition(std::uint32_t position) {
    model_.setPosition(position);
    draw();
}

void ProgressDisplay::beginStart(const DownloadPlan& plan) {
    model_.beginStart(plan);
    draw();
}

void ProgressDisplay::undoStart() {
    model_.undoStart();
    draw();
}

void ProgressDisplay::follow(const DownloadPlan& plan, const DownloadEngine& engine) {
    model_.follow(plan, engine);
    timer_->start();
    drawText();
}

void ProgressDisplay::end(bool complete) {
    timer_->stop();
    model_.end(complete);
    draw();
}

void ProgressDisplay::draw() {
    bar_->setRange(0, model_.barRange());
    bar_->setValue(model_.barPosition());
    // The bar itself skips the repaint of a step smaller than one of its
    // chunks, and nothing would ever draw the last steps.
    bar_->update();
    drawText();
}

void ProgressDisplay::drawText() {
    bar_->setTextVisible(model_.textVisible());
    bar_->setFormat(QString::fromStdString(model_.text()));
}

}  // namespace tavrin
