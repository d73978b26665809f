// SPDX-License-Identifier: MIT
#pragma once
// Files dragged from a file manager onto the window. The window loads one
// image: a drop of several files, a folder, or anything not a local file
// (a web address, text) is refused.

#include <QString>
#include <optional>

class QMimeData;

namespace tavrin {

// The local path of the one file `data` carries; nullopt otherwise.
std::optional<QString> SingleDroppedFile(const QMimeData* data);

}  // namespace tavrin
