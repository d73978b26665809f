// tavrin's window. Takes no arguments; one hidden option, --screenshot FILE,
// saves a picture of the window as it first appears and exits.

#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include "app/main_dialog.h"
#include "app/tavrin_app.h"

int main(int argc, char** argv) {
    tavrin::CtavrinApp app(argc, argv);

    const QStringList arguments = app.arguments();
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot > 0 && screenshot + 1 < arguments.size()) {
        const QString file = arguments[screenshot + 1];
        tavrin::CtavrinDlg dialog;
        dialog.show();
        bool saved = false;
        QTimer::singleShot(500, &dialog, [&] {
            saved = dialog.grab().save(file);
            dialog.reject();
        });
        dialog.exec();
        return saved ? 0 : 1;
    }

    app.InitInstance();
    return 0;
}
