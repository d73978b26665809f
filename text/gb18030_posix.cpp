// SPDX-License-Identifier: MIT
#include <iconv.h>

#include <cerrno>

#include "text/product_text.h"

namespace tavrin {

std::optional<std::string> Gb18030ToUtf8(std::string_view raw) {
    const iconv_t converter = ::iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // Each GB18030 byte becomes at most 3 UTF-8 bytes (a 4-byte sequence at
    // most 4), so one pass always has room.
    out.resize(raw.size() * 3 + 4);
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    char* put = out.data();
    std::size_t outLeft = out.size();
    const bool converted = ::iconv(converter, &in, &inLeft, &put, &outLeft) != static_cast<std::size_t>(-1) &&
                           ::iconv(converter, nullptr, nullptr, &put, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!converted || inLeft != 0) return std::nullopt;  // an invalid or cut-off sequence
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace tavrin
