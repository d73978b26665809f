// SPDX-License-Identifier: MIT
// The window from the keyboard: Enter on a focused push button presses it,
// and after a download the focus is back on Download, so the next Enter
// starts the next download instead of closing the window.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterOffTheButtonsDoesNothing_data();
    void enterOffTheButtonsDoesNothing();
    void enterAfterADownloadStartsTheNextOne_data();
    void enterAfterADownloadStartsTheNextOne();

private:
    // Loads a small image and shows the window, active.
    bool Ready(FakeRig& rig) {
        rig.user.chooseFiles({WriteFile(dir_, "image.zpr", BuildImage("PLAIN", {{0x08010000u, Pattern(100, 1)}}))});
        QTest::mouseClick(rig.controls().open, Qt::LeftButton);
        rig.window->show();
        return QTest::qWaitForWindowActive(rig.window.get()) && rig.controls().download->isEnabled();
    }
    QTemporaryDir dir_;
};

void KeyboardTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Quit, Return") << "IDCANCEL" << int(Qt::Key_Return);
    QTest::newRow("Quit, keypad Enter") << "IDCANCEL" << int(Qt::Key_Enter);
    QTest::newRow("Test") << "IDC_TEST" << int(Qt::Key_Return);
    QTest::newRow("Open") << "IDC_OPEN" << int(Qt::Key_Return);
    QTest::newRow("Download") << "IDC_DOWNLOAD" << int(Qt::Key_Return);
}

void KeyboardTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    FakeRig rig;
    QVERIFY(Ready(rig));
    auto* focused = rig.window->findChild<QPushButton*>(button);
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);
    const int opens = rig.port->opens();
    QTest::keyClick(focused, Qt::Key(key));

    if (button == "IDCANCEL") {
        QVERIFY(!rig.window->isVisible());
        return;
    }
    QVERIFY(rig.window->isVisible());  // not the window's OK command
    if (button == "IDC_OPEN") {
        QCOMPARE(rig.user.filters().size(), 2);  // the chooser came up again
    } else if (button == "IDC_TEST") {
        QTRY_COMPARE(rig.controls().status->text(), QStringLiteral("Send Test Code !"));
    } else {
        QTRY_COMPARE(rig.window->engine().CurrentOutcome(), Outcome::Complete);
    }
    if (button != "IDC_OPEN")
        QVERIFY(rig.port->opens() > opens);
}

void KeyboardTest::enterOffTheButtonsDoesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("image path") << "IDC_IMAGE_PATH";
    QTest::newRow("product") << "IDC_PRODUCT";
    QTest::newRow("port list") << "IDC_PORT";
}

void KeyboardTest::enterOffTheButtonsDoesNothing() {
    QFETCH(QString, field);
    FakeRig rig;
    QVERIFY(Ready(rig));
    auto* widget = rig.window->findChild<QWidget*>(field);
    widget->setFocus();
    const int opens = rig.port->opens();
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTest::qWait(50);
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.port->opens(), opens);
    QCOMPARE(rig.user.filters().size(), 1);
}

void KeyboardTest::enterAfterADownloadStartsTheNextOne_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("completed") << false;
    QTest::newRow("cancelled") << true;
}

void KeyboardTest::enterAfterADownloadStartsTheNextOne() {
    QFETCH(bool, cancel);
    FakeRig rig;
    const Controls c = rig.controls();
    QVERIFY(Ready(rig));
    c.download->setFocus();
    rig.clock->hold(cancel);
    QTest::keyClick(c.download, Qt::Key_Return);
    QVERIFY(rig.window->engine().CurrentOutcome() != Outcome::None);
    if (cancel) {
        QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));
        rig.user.answer(MessageAnswer::Ok);
        QCOMPARE(QApplication::focusWidget(), c.download);  // it reads Cancel now
        QTest::keyClick(c.download, Qt::Key_Return);
        QCOMPARE(rig.user.messages(), QStringList{"STOP?"});
    }
    QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle);
    QCOMPARE(rig.window->engine().CurrentOutcome(), cancel ? Outcome::Cancelled : Outcome::Complete);
    QTRY_VERIFY(c.idle());
    QTRY_COMPARE(QApplication::focusWidget(), c.download);

    const int opens = rig.port->opens();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.port->opens() > opens);  // the next download started
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
