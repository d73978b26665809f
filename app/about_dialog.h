// SPDX-License-Identifier: MIT
#pragma once
// The About box: the program's name and version, and OK.

#include <QDialog>

namespace tavrin {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tavrin
