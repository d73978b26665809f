// SPDX-License-Identifier: MIT
// The window's real boxes from the keyboard: a question ("STOP?") answered by
// a stray Enter or Esc keeps the download going; a plain box closes on Enter.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "app/message_box.h"

using namespace tavrin;

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keysAnswerTheBox_data();
    void keysAnswerTheBox();
    void markupInTheTextsIsShownAsTyped();
};

void MessageBoxTest::keysAnswerTheBox_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("question, Enter") << int(MessageButtons::OkCancel) << int(Qt::Key_Return) << int(MessageAnswer::Cancel);
    QTest::newRow("question, Esc") << int(MessageButtons::OkCancel) << int(Qt::Key_Escape) << int(MessageAnswer::Cancel);
    QTest::newRow("plain box, Enter") << int(MessageButtons::Ok) << int(Qt::Key_Return) << int(MessageAnswer::Ok);
    // "flashed already … — flash again?": No is the default and Esc's, Y answers Yes.
    QTest::newRow("yes/no, Enter") << int(MessageButtons::YesNo) << int(Qt::Key_Return) << int(MessageAnswer::Cancel);
    QTest::newRow("yes/no, Esc") << int(MessageButtons::YesNo) << int(Qt::Key_Escape) << int(MessageAnswer::Cancel);
    QTest::newRow("yes/no, Y") << int(MessageButtons::YesNo) << int(Qt::Key_Y) << int(MessageAnswer::Ok);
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

void MessageBoxTest::markupInTheTextsIsShownAsTyped() {
    // A file named like markup: its name is read as it is, not drawn.
    const QString text = QStringLiteral("<b>Open CommPort Fail</b>");
    const QString detail = QStringLiteral("PORT: /tmp/<img src=\"/x.png\">.zpr");
    QStringList shown;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QWidget* box = QApplication::activeModalWidget();
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            QTextDocument drawn;
            if (label->textFormat() == Qt::PlainText) drawn.setPlainText(label->text());
            else drawn.setHtml(label->text());
            shown << drawn.toPlainText();
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    ShowMessageBox(nullptr, text, MessageButtons::Ok, detail);
    QVERIFY2(shown.contains(text), qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY2(shown.contains(detail), qPrintable(shown.join(QLatin1Char('|'))));
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
