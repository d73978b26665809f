// SPDX-License-Identifier: MIT
// The window from the keyboard: Enter on a focused push button presses it,
// Enter elsewhere (the Serial field among them) presses nothing, and after a
// download's end or a box the focus is on the Serial field: a second Enter,
// a bouncing key or a scanner's CR starts no download.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/support/window_fixture.h"

using namespace tavrin;
using namespace tavrin::apptest;
using namespace std::chrono_literals;

// Drives a complete window with synthetic key presses, each row of each test building its own
// FakeRig, so that window, port, clock and user answers start afresh. Ready loads an image through
// the Open button and shows the window active, since focus and key delivery depend on that. The
// tests then press keys and judge the effect by what the fakes counted: ports opened, choosers
// shown, boxes shown. A port count taken before the keys and compared afterwards tells a started
// run from none.
class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterOffTheButtonsDoesNothing_data();
    void enterOffTheButtonsDoesNothing();
    void enterAfterAnEndStartsNothing_data();
    void enterAfterAnEndStartsNothing();

private:
    // Loads a small image and shows the window, active.
    bool Ready(FakeRig& rig) {
        // The chooser's answer is set before the click, because the click itself brings the
        // chooser up. This also leaves one entry in filters(), so the tests expect 1 when nothing
        // more was opened and 2 once Open was pressed again.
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
        // Quit is the one row that ends with the window hidden, so it leaves before the checks
        // that need it visible.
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
    QTest::newRow("serial") << "IDC_SERIAL";
}

void KeyboardTest::enterOffTheButtonsDoesNothing() {
    QFETCH(QString, field);
    FakeRig rig;
    QVERIFY(Ready(rig));
    auto* widget = rig.window->findChild<QWidget*>(field);
    widget->setFocus();
    if (field == "IDC_SERIAL")
        QTest::keyClicks(widget, QStringLiteral("0815"));
    const int opens = rig.port->opens();
    // The keys go to whatever has the focus at that moment, not to the field itself: had the first
    // Enter moved the focus, the second would follow it, as a user's would.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // That nothing happens cannot be polled for, so the event loop gets 50 ms in which a wrongly
    // started run would show.
    QTest::qWait(50);
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.port->opens(), opens);
    QCOMPARE(rig.user.filters().size(), 1);
}

void KeyboardTest::enterAfterAnEndStartsNothing_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("completed") << "complete";
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("failed, its box answered") << "fail";
}

void KeyboardTest::enterAfterAnEndStartsNothing() {
    QFETCH(QString, end);
    FakeRig rig;
    const Controls c = rig.controls();
    QVERIFY(Ready(rig));
    c.download->setFocus();
    // Only the cancel row holds the clock: the download then stays in a wait and cannot complete
    // before Cancel is pressed.
    rig.clock->hold(end == "cancel");
    if (end == "fail")
        rig.port->failOpen(1);
    QTest::keyClick(c.download, Qt::Key_Return);
    if (end != "fail")
        QVERIFY(rig.window->engine().CurrentOutcome() != Outcome::None);
    if (end == "cancel") {
        QTRY_VERIFY(rig.clock->awaitHeldWait(0ms));
        // The answer has to be ready before the second Enter, since that key press raises the
        // "STOP?" box.
        rig.user.answer(MessageAnswer::Ok);
        QCOMPARE(QApplication::focusWidget(), c.download);  // it reads Cancel now
        QTest::keyClick(c.download, Qt::Key_Return);
        QCOMPARE(rig.user.messages(), QStringList{"STOP?"});
    }
    QTRY_VERIFY(rig.window->controller().state() == WindowState::Idle);
    if (end == "fail")
        QCOMPARE(rig.user.messages(), QStringList{"Open CommPort Fail"});
    QTRY_VERIFY(c.idle());
    QTRY_COMPARE(QApplication::focusWidget(), c.serial);

    // Even once the press guard's half second is over.
    rig.time.advance(1s);
    // Space joins the two Enters below because it also presses a focused button; on the Serial
    // field it is only a character.
    const int opens = rig.port->opens();
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTest::qWait(50);
    QVERIFY(rig.window->isVisible());
    QCOMPARE(rig.port->opens(), opens);
    QCOMPARE(rig.window->controller().state(), WindowState::Idle);

    // Download takes a deliberate press.
    QTest::mouseClick(c.download, Qt::LeftButton);
    // The count from before the three keys still holds here, so a rise can only come from this
    // click.
    QTRY_VERIFY(rig.port->opens() > opens);
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
