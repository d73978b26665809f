// SPDX-License-Identifier: MIT
// The window's real boxes from the keyboard: a question ("STOP?") answered by
// a stray Enter or Esc keeps the download going; a plain box closes on Enter.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "app/message_box.h"

using namespace tavrin;

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keysAnswerTheBox_data();
    void keysAnswerTheBox();
};

void MessageBoxTest::keysAnswerTheBox_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("question, Enter") << int(MessageButtons::OkCancel) << int(Qt::Key_Return) << int(MessageAnswer::Cancel);
    QTest::newRow("question, Esc") << int(MessageButtons::OkCancel) << int(Qt::Key_Escape) << int(MessageAnswer::Cancel);
    QTest::newRow("plain box, Enter") << int(MessageButtons::Ok) << int(Qt::Key_Return) << int(MessageAnswer::Ok);
}

void MessageBoxTest::keysAnswerTheBox() {
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, answer);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key(key));
        pressed = true;
    });
    const MessageAnswer got = ShowMessageBox(&owner, QStringLiteral("STOP?"), MessageButtons(buttons), QString());
    QVERIFY(pressed);
    QCOMPARE(int(got), answer);
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
