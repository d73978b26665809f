// SPDX-License-Identifier: MIT
#include "app/tavrin_app.h"

#include <QtGlobal>

#include "app/application_fonts.h"
#include "app/instance_gate.h"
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
    // Before any window: each takes the application font when it is made.
    if (!UseTheProgramsFont())
        qWarning("tavrin: the font for the window's Chinese texts could not be loaded");
}

bool CtavrinApp::InitInstance(QObject* gate) {
    qt::CtavrinDlg dialog;
    if (auto* instances = qobject_cast<qt::InstanceGate*>(gate))
        connect(instances, &qt::InstanceGate::comeForward, &dialog, [&dialog] { qt::BringToFront(dialog); });
    dialog.exec();
    return false;
}

}  // namespace tavrin
