// SPDX-License-Identifier: MIT
// The engine's reports taken by the window: from other threads, without the
// reporting thread ever waiting for the window's, and landing in order.

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <climits>
#include <thread>

#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;

class WindowOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void reportsFromAWorkerNeverWaitAndLandInOrder();
    void aPhasesBytesNeverFillTheBar_data();
    void aPhasesBytesNeverFillTheBar();
};

void WindowOperationsTest::reportsFromAWorkerNeverWaitAndLandInOrder() {
    FakeRig rig;
    const Controls c = rig.controls();
    WindowOperations& window = rig.window->controller();
    // The window's thread is blocked outright (it joins the worker), serving
    // nothing: every report must return all the same.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        window.statusText("Downloading... 1/2");
        window.progress({ProgressPhase::Main, 1024, 5000});
        window.statusText("Downloading... 2/2");
        returned = true;
    });
    worker.join();
    QVERIFY(returned.load());
    QCOMPARE(c.status->text(), QString());  // nothing landed while the window was blocked
    QTRY_COMPARE(c.status->text(), QStringLiteral("Downloading... 2/2"));
    // The bar counts the whole run's time, not a phase's bytes.
    QCOMPARE(c.progress->value(), 0);
}

void WindowOperationsTest::aPhasesBytesNeverFillTheBar_data() {
    QTest::addColumn<quint32>("high");
    QTest::addColumn<quint32>("position");
    // A boot phase's last block, or any phase's, is not the end of the run.
    QTest::newRow("part") << quint32(2232) << quint32(1024);
    QTest::newRow("a phase all out") << quint32(2232) << quint32(2232);
    QTest::newRow("position past the range") << quint32(100) << quint32(4096);
    QTest::newRow("above INT_MAX, all out") << quint32(0xFFFFFFFFu) << quint32(0xFFFFFFFFu);
    QTest::newRow("empty range") << quint32(0) << quint32(0);
}

void WindowOperationsTest::aPhasesBytesNeverFillTheBar() {
    QFETCH(quint32, high);
    QFETCH(quint32, position);
    FakeRig rig;
    QProgressBar* bar = rig.controls().progress;
    rig.window->controller().progress({ProgressPhase::Main, position, high});
    QCoreApplication::processEvents();  // the report was posted to the window's thread
    QCOMPARE(bar->minimum(), 0);
    QVERIFY(bar->maximum() > 0);
    QVERIFY2(bar->value() < bar->maximum(), qPrintable(QString::number(bar->value())));
    QVERIFY(!bar->text().startsWith(QStringLiteral("100%")));
}

QTEST_MAIN(WindowOperationsTest)
#include "window_operations_test.moc"
