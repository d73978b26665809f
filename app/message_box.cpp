// SPDX-License-Identifier: MIT
#include "app/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tavrin {

MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text,
                    buttons == MessageButtons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel, owner);
    // Both texts can carry a path or an adapter's name: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(detail);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::OkCancel) {
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CloseOpenQuestions(QWidget* owner) {
    for (QMessageBox* box : owner->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly)) {
        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel); cancel && box->isVisible())
            cancel->click();
    }
}

}  // namespace tavrin
