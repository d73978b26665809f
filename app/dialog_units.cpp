// SPDX-License-Identifier: MIT
#include "app/dialog_units.h"

#include <QFontMetrics>

namespace tavrin {

namespace {

// a * b / c rounded half away from zero, as the dialog mapping does it.
int MulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Half of the width of 26 letters, rounded: the average of the 52.
    const int width = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    return {width > 0 ? width : 1, metrics.height() > 0 ? metrics.height() : 1};
}

int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x) { return MulDivRounded(x, units.charWidth, 4); }

int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y) { return MulDivRounded(y, units.charHeight, 8); }

QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return QRect(DialogUnitsToPixelsX(units, x), DialogUnitsToPixelsY(units, y), DialogUnitsToPixelsX(units, width),
                 DialogUnitsToPixelsY(units, height));
}

}  // namespace tavrin
