// SPDX-License-Identifier: MIT
#include <windows.h>

#include "text/product_text.h"

namespace tavrin {

namespace {

constexpr UINT kGb18030CodePage = 54936;
// GBK, GB18030's two-byte part: where a system lacks 54936 (wine does), it
// still decodes the common characters; four-byte forms then stay escaped.
constexpr UINT kGbkCodePage = 936;

UINT GbCodePage() { return ::IsValidCodePage(kGb18030CodePage) ? kGb18030CodePage : kGbkCodePage; }

}  // namespace

std::optional<std::string> Gb18030ToUtf8(std::string_view raw) {
    if (raw.empty()) return std::string();
    const int size = static_cast<int>(raw.size());
    // MB_ERR_INVALID_CHARS: an invalid sequence fails the call instead of
    // becoming U+FFFD.
    const UINT codePage = GbCodePage();
    const int wideLength = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), size, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, raw.data(), size, wide.data(), wideLength);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace tavrin
