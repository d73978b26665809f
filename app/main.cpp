// SPDX-License-Identifier: MIT
// tavrin's window. Takes no arguments but --version, which needs no display;
// one hidden option, --screenshot FILE, saves a picture of the window as it
// first appears and exits. A start while the window is open on this display
// brings that window to the front and ends (0).

#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/instance_gate.h"
#include "app/main_dialog.h"
#include "app/tavrin_app.h"
#include "tavrin_version.h"

int main(int argc, char** argv) {
    // Before Qt starts, so it answers on a machine without a display too.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavrin %s\n", tavrin::kVersion);
        return 0;
    }
    tavrin::CtavrinApp app(argc, argv);

    const QStringList arguments = app.arguments();
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot > 0 && screenshot + 1 < arguments.size()) {
        const QString file = arguments[screenshot + 1];
        // The window as at a first start: nothing remembered is read or written.
        tavrin::qt::DialogServices services = tavrin::qt::DefaultDialogServices();
        services.settings.reset();
        tavrin::qt::CtavrinDlg dialog(std::move(services));
        dialog.show();
        bool saved = false;
        QTimer::singleShot(500, &dialog, [&] {
            saved = dialog.grab().save(file);
            dialog.reject();
        });
        dialog.exec();
        return saved ? 0 : 1;
    }

    // One window per user and display: a second start brings the first forward.
    tavrin::qt::InstanceGate gate(tavrin::qt::MainWindowKey());
    switch (gate.claim()) {
        case tavrin::qt::Claim::First:
            break;
        case tavrin::qt::Claim::BroughtForward:
            std::fputs("tavrin: the window is open already on this display: brought it to the front\n", stderr);
            return 0;
        case tavrin::qt::Claim::NoAnswer:
            std::fputs("tavrin: a tavrin window is open already on this display but does not answer\n", stderr);
            return 1;
    }
    app.InitInstance(&gate);
    return 0;
}
