// SPDX-License-Identifier: MIT
#include "app/dropped_file.h"

#include <QMimeData>
#include <QUrl>

namespace tavrin {

// Keeps the order of the drag's URLs; null data, or data without URLs, gives an empty list.
QStringList DroppedLocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace tavrin
