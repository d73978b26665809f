// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from a file manager onto the window: their local paths, for
// the window's controller to judge (one image at a time). What is not a
// local file (a web address, text) is left out.

#include <QStringList>

class QMimeData;

namespace tavrin {

// The local paths `data` carries; empty when none.
QStringList DroppedLocalPaths(const QMimeData* data);

}  // namespace tavrin
