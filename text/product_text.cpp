// SPDX-License-Identifier: MIT
#include "text/product_text.h"

#include "text/shown_text.h"

namespace tavrin {

// Turns product bytes into text, trying UTF-8 first because many UTF-8 sequences would also decode
// as GB18030, into the wrong characters.
std::string DecodedProductText(std::string_view raw) {
    if (IsWellFormedUtf8(raw)) return std::string(raw);
    if (std::optional<std::string> decoded = Gb18030ToUtf8(raw)) return *std::move(decoded);
    return std::string(raw);
}

std::string ShownProductText(std::string_view raw) { return ShownText(DecodedProductText(raw)); }

}  // namespace tavrin
