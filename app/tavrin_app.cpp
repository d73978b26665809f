#include "app/tavrin_app.h"

#include "app/main_dialog.h"
#include "tavrin_version.h"

namespace tavrin {

CtavrinApp::CtavrinApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("tavrin"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    // Kept for the settings location's name; nothing is ever stored there.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    // The window's own exec() ends the program, never the last-window rule.
    setQuitOnLastWindowClosed(false);
}

bool CtavrinApp::InitInstance() {
    CtavrinDlg dialog;
    dialog.exec();
    return false;
}

}  // namespace tavrin
