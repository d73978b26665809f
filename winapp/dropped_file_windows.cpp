// SPDX-License-Identifier: MIT
#include "winapp/dropped_file_windows.h"

#include "winapp/wide_text_windows.h"

namespace tavrin {

std::optional<std::string> SingleDroppedFile(HDROP drop) {
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return std::nullopt;
    // Paths past MAX_PATH ("\\?\" ones) come whole: the length is asked first.
    const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring path(length + 1, L'\0');
    path.resize(::DragQueryFileW(drop, 0, path.data(), length + 1));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return Utf8(path);
}

}  // namespace tavrin
