// SPDX-License-Identifier: MIT
// The progress bar as the operator sees it: drawn at every step and full at
// "Download Complete!", started over at every start, and its text (percent
// and time left) counting down through the long delays, in virtual time.

#include <cmath>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "app/support/window_fixture.h"
#include "engine/download_plan.h"
#include "run/time_left.h"
#include "device/expected_delays.h"
#include "protocol/download_states.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

namespace {

// The bar's value each time it was painted, and the last one.
class PaintedValues : public QObject {
public:
    explicit PaintedValues(QProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    int last() const { return values_.isEmpty() ? -1 : values_.last(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && event->type() == QEvent::Paint)
            values_ << bar_->value();
        return false;
    }

private:
    QProgressBar* bar_;
    QList<int> values_;
};

QString TimeLeftText(double seconds) { return QString::fromStdString(MinutesAndSeconds(seconds)); }

}  // namespace

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void everyStepIsDrawnAndTheEndIsAFullBar();
    void barStartsOverAndCountsDownThroughTheLongWait();
    void refusedStartEmptiesTheBar();

private:
    void Load(FakeRig& rig, const QByteArray& image) {
        rig.user.chooseFiles({WriteFile(dir_, QStringLiteral("image%1.zpr").arg(++files_), image)});
        QTest::mouseClick(rig.controls().open, Qt::LeftButton);
    }
    // Steps the held download on until its worker waits with `delay`.
    static bool StepUntilDelay(FakeRig& rig, Clock::Duration delay) {
        for (int guard = 0; guard < 100; ++guard) {
            if (!QTest::qWaitFor([&] { return rig.clock->awaitHeldWait(0ms); }))
                return false;
            if (rig.clock->heldDelay() == delay)
                return true;
            rig.clock->release();
        }
        return false;
    }
    QTemporaryDir dir_;
    int files_ = 0;
};

void ProgressTest::everyStepIsDrawnAndTheEndIsAFullBar() {
    FakeRig rig;
    const Controls c = rig.controls();
    // 98 blocks: steps of 1024 in a range of about 100,000, smaller than
    // one of the bar's chunks.
    Load(rig, BuildImage("PLAIN", {{0x08010000u, Pattern(97 * 1024 + 500, 1)}}));
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const PaintedValues painted(c.progress);

    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    int blocksSeen = 0;
    while (rig.window->engine().IsBusy()) {
        QTRY_VERIFY(rig.clock->awaitHeldWait(0ms) || !rig.window->engine().IsBusy());
        // Whatever the worker has reported is on the screen before its next
        // step, once the window's thread has taken what was posted.
        QCoreApplication::processEvents();
        QTRY_COMPARE(painted.last(), c.progress->value());
        blocksSeen += c.progress->value() > 0 && painted.last() == c.progress->value() ? 1 : 0;
        rig.clock->release();
    }
    QVERIFY(blocksSeen >= 98);
    QCOMPARE(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    // The end's report reaches the window's thread after the worker is done.
    QTRY_COMPARE(c.status->text(), QStringLiteral("Download Complete!"));
    QTRY_COMPARE(painted.last(), c.progress->maximum());
    QCOMPARE(c.progress->text(), QStringLiteral("100%"));
}

void ProgressTest::barStartsOverAndCountsDownThroughTheLongWait() {
    FakeRig rig;
    const Controls c = rig.controls();
    Load(rig, BuildImage("PLAIN", {{0x08010000u, Pattern(3000, 1)}}));
    const DownloadPlan plan = rig.window->controller().session().plan();
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(c.idle());
    QCOMPARE(c.progress->value(), c.progress->maximum());

    // The next start: an empty bar with the whole download's time, not the
    // last run's full bar, from the first moment on.
    rig.clock->hold(true);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QVERIFY(c.busy());
    QCOMPARE(c.progress->value(), 0);
    QVERIFY(c.progress->isTextVisible());
    QCOMPARE(c.progress->text(), "0%  " + TimeLeftText(plan.estimatedSeconds) + " left");

    // The 20 s before the first block: nothing is sent, and the time left
    // still counts down as the download's time passes.
    QVERIFY(StepUntilDelay(rig, device::DelayBeforeState(state::kFirstBlock)));
    QTRY_COMPARE(c.status->text(), QStringLiteral("Start..."));
    // The bar follows the same time: the share of the estimate behind.
    const auto percentAt = [&](double left) { return int(std::floor((1 - left / plan.estimatedSeconds) * 100)); };
    const auto shownAt = [&](double left) {
        return QStringLiteral("%1%  ").arg(percentAt(left)) + TimeLeftText(left) + " left";
    };
    const double atWait = SecondsRemaining(plan, state::kFirstBlock, 0);
    QTRY_COMPARE(c.progress->text(), shownAt(atWait));
    rig.time.advance(7s);
    QTRY_COMPARE(c.progress->text(), shownAt(atWait - 7));
    const int before = c.progress->value();
    rig.time.advance(5s);
    QTRY_COMPARE(c.progress->text(), shownAt(atWait - 12));
    QVERIFY(c.progress->value() > before);

    // Cancelled: the bar stays, the time left goes.
    rig.user.answer(MessageAnswer::Ok);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(c.idle());
    QCOMPARE(c.progress->text(), QStringLiteral("%1%").arg(percentAt(atWait - 12)));
    QVERIFY(c.progress->value() > before && c.progress->value() < c.progress->maximum());
}

void ProgressTest::refusedStartEmptiesTheBar() {
    FakeRig rig;
    const Controls c = rig.controls();
    Load(rig, BuildImage("PLAIN", {{0x08010000u, Pattern(3000, 1)}}));
    QTest::mouseClick(c.download, Qt::LeftButton);
    QTRY_VERIFY(c.idle());
    const QString full = c.progress->text();
    QCOMPARE(full, QStringLiteral("100%"));

    rig.port->failOpen(1);
    QTest::mouseClick(c.download, Qt::LeftButton);
    QCOMPARE(rig.user.messages(), QStringList{"Open CommPort Fail"});
    QTRY_VERIFY(c.idle());
    // No red bar reading "100%": the complete run's bar is not this start's.
    QCOMPARE(c.progress->value(), c.progress->minimum());
    QVERIFY2(!c.progress->isTextVisible() || !c.progress->text().contains(full), qPrintable(c.progress->text()));
}

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
