// SPDX-License-Identifier: MIT
#pragma once
// The open-file filter is kept in the classic "text|patterns|text|patterns|"
// form; Qt's file dialog wants "text (patterns);;text (patterns)".

#include <QString>

namespace tavrin {

// "Images|*.zpr;*.bin|" -> "Images (*.zpr *.bin)". A description that already
// ends in its patterns in parentheses, as "(*.zpr)" does, is not followed by
// them a second time: "Firmware images (*.zpr)|*.zpr|All files (*)|*.*|" ->
// "Firmware images (*.zpr);;All files (*)". "*.*" means every file, with or
// without a dot, so it becomes "*". An unpaired trailing description is
// dropped.
QString QtFileFilter(const QString& classicFilter);

}  // namespace tavrin
