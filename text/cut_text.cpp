// SPDX-License-Identifier: MIT
#include "text/cut_text.h"

namespace tavrin {
namespace {

// Cuts UTF-8 by counting only bytes that start a character; continuation bytes (10xxxxxx) are
// skipped, so the cut falls between code points.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string CutWithEllipsis(std::string_view text, std::size_t maxChars) {
    if (maxChars == 0) return "";
    std::size_t characters = 0;
    std::size_t keep = text.size();  // where the (maxChars)th character starts
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!startsCharacter(text[i])) continue;
        // With maxChars 3, "abcd" sets keep to 2 at 'c' and returns "ab…" at 'd'; "abc" stays
        // whole.
        if (characters == maxChars - 1) keep = i;
        if (++characters > maxChars) return std::string(text.substr(0, keep)) + "\xe2\x80\xa6";
    }
    return std::string(text);
}

}  // namespace tavrin
