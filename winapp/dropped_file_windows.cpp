// SPDX-License-Identifier: MIT
#include "winapp/dropped_file_windows.h"

#include "winapp/wide_text_windows.h"

namespace tavrin {

std::vector<std::string> DroppedFiles(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Paths past MAX_PATH ("\\?\" ones) come whole: the length is asked first.
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        std::wstring path(length + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
        paths.push_back(Utf8(path));
    }
    return paths;
}

}  // namespace tavrin
