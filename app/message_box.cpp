// SPDX-License-Identifier: MIT
#include "app/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tavrin {

MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail) {
    QMessageBox::StandardButtons shown = QMessageBox::Ok;
    QMessageBox::StandardButton safe = QMessageBox::NoButton;
    if (buttons == MessageButtons::OkCancel) {
        shown = QMessageBox::Ok | QMessageBox::Cancel;
        safe = QMessageBox::Cancel;
    } else if (buttons == MessageButtons::YesNo) {
        shown = QMessageBox::Yes | QMessageBox::No;
        safe = QMessageBox::No;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, shown, owner);
    // Both texts can carry a path or an adapter's name: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // A question's safe answer is the default and Esc's.
    if (safe != QMessageBox::NoButton) {
        box.setDefaultButton(safe);
        box.setEscapeButton(safe);
    }
    // The keyboard goes back to the window the box was answered over, as a
    // window manager would do; without one, the keys would go nowhere and the
    // focus put on the Serial field would not count. A box closed while the
    // operator works in another program takes nothing from it.
    bool answeredHere = false;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, [&] { answeredHere = box.isActiveWindow(); });
    const int answer = box.exec();
    if (answeredHere && owner) owner->window()->activateWindow();
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CloseOpenQuestions(QWidget* owner) {
    for (QMessageBox* box : owner->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (!box->isVisible()) continue;
        QAbstractButton* safe = box->button(QMessageBox::Cancel);
        if (!safe) safe = box->button(QMessageBox::No);
        if (safe) safe->click();
    }
}

}  // namespace tavrin
