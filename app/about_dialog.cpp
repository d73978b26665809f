// SPDX-License-Identifier: MIT
#include "app/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/dialog_units.h"
#include "app/resource_ids.h"
#include "tavrin_version.h"

namespace tavrin {

// Measures the dialog's font once and scales every rectangle, the window's own size included, from
// that measurement, so text, button and frame keep their proportions. Nothing is laid out again
// afterwards. The label and the button are children of the dialog, which deletes them, and OK ends
// the dialog through accept().
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromLatin1(ids::kNameAboutDialog));
    setWindowTitle(QStringLiteral("About tavrin"));

    const DialogBaseUnits units = BaseUnitsOf(font());

    // The version the caption and --version show.
    auto* text = new QLabel(QStringLiteral("tavrin, Version ") + QString::fromLatin1(kVersion), this);
    text->setObjectName(QString::fromLatin1(ids::kNameAboutText));
    text->setGeometry(DialogRect(units, 42, 14, 114, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::fromLatin1(ids::kNameOk));
    ok->setGeometry(DialogRect(units, 113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // With letters 7 wide and 16 high, 170 x 62 units become 298 x 124 pixels (297.5 rounds up).
    setFixedSize(DialogRect(units, 0, 0, 170, 62).size());
}

}  // namespace tavrin
