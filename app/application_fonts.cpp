// SPDX-License-Identifier: MIT
#include "app/application_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

// The font lives in a static library's resources, which the linker would
// drop unless registered by hand.
static void InitFontResources() { Q_INIT_RESOURCE(tavrin); }

namespace tavrin {

bool UseTheProgramsFont() {
    InitFontResources();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/tavrin/fonts/tavrin-cjk.otf"));
    if (id < 0)
        return false;
    // Registered, the font is a fallback where the system's font lookup
    // offers application fonts (fontconfig does); listed after the
    // application font's families, it is one everywhere else too.
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
        if (!families.contains(family))
            families << family;
    }
    font.setFamilies(families);
    QApplication::setFont(font);
    return true;
}

}  // namespace tavrin
