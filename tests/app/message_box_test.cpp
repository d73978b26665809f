// SPDX-License-Identifier: MIT
// The window's real boxes from the keyboard: a question ("STOP?") answered by
// a stray Enter, Space or Esc keeps the download going; a plain box closes on
// Enter. "STOP?" says what stopping leaves, and its buttons what they do.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "app/message_box.h"

using namespace tavrin;

// Drives real modal boxes through ShowMessageBox and checks what they show and which answer comes
// back. The call does not return until its box is closed, so each test first queues a zero-delay
// timer. The timer's lambda runs in the event loop that serves the open box, finds the box as the
// active modal widget and closes it with a key or a click. What the lambda sees goes into locals
// captured by reference, which are compared once the call has returned. Queued after the call, the
// timer would come too late to close anything.
class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void keysAnswerTheBox_data();
    void keysAnswerTheBox();
    void markupInTheTextsIsShownAsTyped();
    void stopQuestionSaysWhatItsButtonsDo();
};

// Qt Test pairs this with keysAnswerTheBox by the _data suffix and runs that test once for each
// row. The enums travel as int, which a column takes without registering a type, and are cast back
// where they are used.
void MessageBoxTest::keysAnswerTheBox_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::newRow("question, Enter") << int(MessageButtons::OkCancel) << int(Qt::Key_Return) << int(MessageAnswer::Cancel);
    QTest::newRow("question, Esc") << int(MessageButtons::OkCancel) << int(Qt::Key_Escape) << int(MessageAnswer::Cancel);
    QTest::newRow("stop question, Enter") << int(MessageButtons::StopOrKeepGoing) << int(Qt::Key_Return)
                                          << int(MessageAnswer::Cancel);
    // Space presses the button that has the focus, while Enter goes to the default one, so this
    // row catches a box whose focus and default differ.
    QTest::newRow("stop question, Space") << int(MessageButtons::StopOrKeepGoing) << int(Qt::Key_Space)
                                          << int(MessageAnswer::Cancel);
    QTest::newRow("stop question, Esc") << int(MessageButtons::StopOrKeepGoing) << int(Qt::Key_Escape)
                                        << int(MessageAnswer::Cancel);
    QTest::newRow("plain box, Enter") << int(MessageButtons::Ok) << int(Qt::Key_Return) << int(MessageAnswer::Ok);
    // "flashed already … — flash again?": No is the default and Esc's, Y answers Yes.
    QTest::newRow("yes/no, Enter") << int(MessageButtons::YesNo) << int(Qt::Key_Return) << int(MessageAnswer::Cancel);
    QTest::newRow("yes/no, Esc") << int(MessageButtons::YesNo) << int(Qt::Key_Escape) << int(MessageAnswer::Cancel);
    // The key is sent without Alt, so the bare letter has to be enough. Yes comes back as Ok, just
    // as No comes back as Cancel in the two rows above.
    QTest::newRow("yes/no, Y") << int(MessageButtons::YesNo) << int(Qt::Key_Y) << int(MessageAnswer::Ok);
}

void MessageBoxTest::keysAnswerTheBox() {
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, answer);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Set only after the key has been sent. Without it, a box that closed by itself with the
    // expected answer would pass.
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        // The box may not be up yet when the timer fires, so this polls. On failure the macro
        // leaves only the lambda, not the test, and pressed stays false.
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        // Where the keys go once the box is active (the offscreen platform
        // leaves its owner active): the box's focus, as a user's would.
        QWidget* box = QApplication::activeModalWidget();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
        pressed = true;
    });
    const MessageAnswer got = ShowMessageBox(&owner, QStringLiteral("STOP?"), MessageButtons(buttons), QString());
    QVERIFY(pressed);
    QCOMPARE(int(got), answer);
}

// Passes whether the box shows its texts as plain text or escapes them for a rich text label,
// since it compares what the reader would see.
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
            // Each label is rendered by its own format. Unescaped, "<b>Open CommPort Fail</b>"
            // would come out of setHtml as "Open CommPort Fail", and the search for the typed text
            // would fail.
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

void MessageBoxTest::stopQuestionSaysWhatItsButtonsDo() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Copied out while the box is open, so that the checks after the call need nothing from the
    // box itself.
    QString text, detail, defaultButton, focused;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        text = box->text();
        detail = box->informativeText();
        for (const QAbstractButton* button : box->buttons()) buttons << button->text();
        if (box->defaultButton()) defaultButton = box->defaultButton()->text();
        if (auto* button = qobject_cast<QAbstractButton*>(box->focusWidget())) focused = button->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Stop")) button->click();
    });
    const MessageAnswer got = ShowMessageBox(&owner, QStringLiteral("STOP?"), MessageButtons::StopOrKeepGoing,
                                             QStringLiteral("The device is left part-way."));
    QCOMPARE(text, QStringLiteral("STOP?"));
    QCOMPARE(detail, QStringLiteral("The device is left part-way."));
    // Sorted so that the order in which the box lists its buttons does not matter: "Keep going"
    // comes before "Stop".
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Keep going"), QStringLiteral("Stop")}));
    // Default and focus are checked apart, because Enter depends on the first and Space on the
    // second.
    QCOMPARE(defaultButton, QStringLiteral("Keep going"));
    QCOMPARE(focused, QStringLiteral("Keep going"));
    QCOMPARE(int(got), int(MessageAnswer::Ok));  // only the button that says Stop stops
}

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
