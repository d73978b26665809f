// SPDX-License-Identifier: MIT
// The engine's window operations carried out by the window: from the
// window's own thread and from other threads, including while the window's
// thread is itself waiting for that other thread.

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <climits>
#include <thread>

#include "app/serve_while_waiting.h"
#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;

class WindowOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void operationsFromAWorkerLandWhileTheWindowWaitsForIt();
    void dataArrivedNeverWaitsForTheWindow();
    void progressBarTakesTheWholeUnsignedRange_data();
    void progressBarTakesTheWholeUnsignedRange();
};

void WindowOperationsTest::operationsFromAWorkerLandWhileTheWindowWaitsForIt() {
    FakeRig rig;
    const Controls c = rig.controls();
    CtavrinDlg& dialog = *rig.window;
    WindowOperations& window = dialog.controller();
    rig.user.answer(MessageAnswer::Cancel);
    c.port->setCurrentIndex(c.port->findText("COM4"));

    // Each operation must have landed before it returns: the worker reads the
    // controls back through the window's thread after every change.
    QStringList seen;
    std::optional<std::string> port;
    MessageAnswer answer = MessageAnswer::Ok;
    auto readBack = [&](auto read) {
        QMetaObject::invokeMethod(&dialog, [&] { seen << read(); }, Qt::BlockingQueuedConnection);
    };
    std::thread worker;
    // The window's thread waits for the worker the way it waits for the
    // engine; plain join() here would never return.
    RunWhileServingWindow([&] {
        worker = std::thread([&] {
            window.setStatusText("Downloading... 1/2");
            readBack([&] { return c.status->text(); });
            window.setProgressRange(5000);
            window.setProgressPosition(1024);
            readBack([&] { return QStringLiteral("%1/%2").arg(c.progress->value()).arg(c.progress->maximum()); });
            window.enableDownloadButton(true);
            window.setDownloadButtonText("Cancel");
            readBack([&] { return QStringLiteral("%1 %2").arg(c.download->text()).arg(c.download->isEnabled()); });
            window.enableQuitButton(false);
            window.enablePortList(false);
            readBack([&] { return QStringLiteral("%1 %2").arg(c.quit->isEnabled()).arg(c.port->isEnabled()); });
            port = window.selectedPortText();
            answer = window.messageBox("STOP?", MessageButtons::OkCancel);
        });
        worker.join();
    });
    QCOMPARE(seen, (QStringList{"Downloading... 1/2", "1024/5000", "Cancel 1", "0 0"}));
    QCOMPARE(port, std::optional<std::string>("COM4"));
    QCOMPARE(answer, MessageAnswer::Cancel);
    QCOMPARE(rig.user.messages(), QStringList{"STOP?"});
    QVERIFY(rig.user.messagesOwnedByWindow());
}

void WindowOperationsTest::dataArrivedNeverWaitsForTheWindow() {
    FakeRig rig;
    // The window's thread is blocked outright, serving nothing.
    std::atomic<bool> returned{false};
    std::thread watcher([&] {
        rig.window->controller().notifyDataArrived();
        returned = true;
    });
    watcher.join();
    QVERIFY(returned.load());
}

void WindowOperationsTest::progressBarTakesTheWholeUnsignedRange_data() {
    QTest::addColumn<quint32>("high");
    QTest::addColumn<quint32>("position");
    QTest::addColumn<double>("fraction");  // how full the bar must look
    QTest::newRow("small") << quint32(2232) << quint32(1024) << 1024.0 / 2232;
    QTest::newRow("full") << quint32(2232) << quint32(2232) << 1.0;
    QTest::newRow("position past the range is clamped") << quint32(100) << quint32(4096) << 1.0;
    QTest::newRow("above INT_MAX, half") << quint32(0xFFFFFFFFu) << quint32(0x80000000u) << 0.5;
    QTest::newRow("above INT_MAX, full") << quint32(0xFFFFFFFFu) << quint32(0xFFFFFFFFu) << 1.0;
    QTest::newRow("empty range") << quint32(0) << quint32(0) << 0.0;
}

void WindowOperationsTest::progressBarTakesTheWholeUnsignedRange() {
    QFETCH(quint32, high);
    QFETCH(quint32, position);
    QFETCH(double, fraction);
    FakeRig rig;
    QProgressBar* bar = rig.controls().progress;
    rig.window->controller().setProgressRange(high);
    rig.window->controller().setProgressPosition(position);
    QCOMPARE(bar->minimum(), 0);
    QVERIFY(bar->maximum() >= 0);
    const double shown = bar->maximum() == 0 ? 0.0 : double(bar->value()) / bar->maximum();
    QVERIFY2(qAbs(shown - fraction) < 0.001, qPrintable(QString::number(shown)));
}

QTEST_MAIN(WindowOperationsTest)
#include "window_operations_test.moc"
