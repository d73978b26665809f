// SPDX-License-Identifier: MIT
#pragma once
// Dialog units: the window's layout is given in them, a quarter of the dialog
// font's average character width across and an eighth of its height down, so
// the window keeps its proportions at any font size or DPI.

#include <QFont>
#include <QRect>

namespace tavrin {

struct DialogBaseUnits {
    int charWidth = 0;   // average width of the letters a-z and A-Z, in pixels
    int charHeight = 0;  // font height, in pixels
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// Rounds like the classic dialog mapping: x * charWidth / 4, y * charHeight / 8.
int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x);
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y);
QRect DialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

}  // namespace tavrin
