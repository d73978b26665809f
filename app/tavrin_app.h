// SPDX-License-Identifier: MIT
#pragma once
// The application object: runs the main window modally and ends with it.

#include <QApplication>

namespace tavrin {

class CtavrinApp : public QApplication {
    Q_OBJECT
public:
    CtavrinApp(int& argc, char** argv);

    // Shows the main window until it closes. Returns false: the program ends
    // with the window. A later start's ask through `gate` (when given) brings
    // the window to the front.
    bool InitInstance(QObject* gate = nullptr);
};

}  // namespace tavrin
