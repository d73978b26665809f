// SPDX-License-Identifier: MIT
#include "app/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "window/window_texts.h"

namespace tavrin {

namespace {

// The buttons a box shows: the one that answers Ok, and the safe one (none
// on a plain box), which is the default and Esc's.
struct BoxButtons {
    QAbstractButton* ok = nullptr;
    QAbstractButton* safe = nullptr;
};

BoxButtons AddButtons(QMessageBox& box, MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {box.addButton(QMessageBox::Ok), nullptr};
        case MessageButtons::OkCancel:
            return {box.addButton(QMessageBox::Ok), box.addButton(QMessageBox::Cancel)};
        case MessageButtons::YesNo:
            return {box.addButton(QMessageBox::Yes), box.addButton(QMessageBox::No)};
        case MessageButtons::StopOrKeepGoing: {
            // Each says what it does; the style puts them in its own order.
            QPushButton* stop = box.addButton(QString::fromUtf8(text::kStopButton), QMessageBox::DestructiveRole);
            QPushButton* keepGoing =
                box.addButton(QString::fromUtf8(text::kKeepGoingButton), QMessageBox::RejectRole);
            stop->setObjectName(QStringLiteral("stop"));
            keepGoing->setObjectName(QStringLiteral("keepGoing"));
            return {stop, keepGoing};
        }
    }
    return {};
}

}  // namespace

MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::NoButton, owner);
    const BoxButtons shown = AddButtons(box, buttons);
    // Both texts can carry a path or an adapter's name: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // A question's safe answer is the default and Esc's.
    if (shown.safe) {
        box.setDefaultButton(qobject_cast<QPushButton*>(shown.safe));
        box.setEscapeButton(shown.safe);
    }
    // The keyboard goes back to the window the box was answered over, as a
    // window manager would do; without one, the keys would go nowhere and the
    // focus put on the Serial field would not count. A box closed while the
    // operator works in another program takes nothing from it.
    bool answeredHere = false;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&] { answeredHere = box.isActiveWindow(); });
    box.exec();
    if (answeredHere && owner) owner->window()->activateWindow();
    return box.clickedButton() == shown.ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CloseOpenQuestions(QWidget* owner) {
    for (QMessageBox* box : owner->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (!box->isVisible()) continue;
        // A question's Esc button is its safe answer; a plain box has none.
        if (box->buttons().size() > 1 && box->escapeButton()) box->escapeButton()->click();
    }
}

}  // namespace tavrin
