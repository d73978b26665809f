// SPDX-License-Identifier: MIT
#include "text/shown_text.h"

#include <cstdio>

namespace tavrin {
namespace {

// The well-formed UTF-8 sequence at the start of `s`: its length and code
// point, or length 0 when the first byte starts none (a stray continuation
// byte, a cut-off sequence, an overlong form, a surrogate, past U+10FFFF).
struct Decoded {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

Decoded DecodeUtf8(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (s.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {length, codePoint};
}

// Characters that act on the terminal or on how the text around them is laid
// out, rather than showing as themselves.
bool ActsOnTheScreen(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)                  // C0, DEL, C1
           || c == 0x061C || c == 0x200E || c == 0x200F           // bidi marks
           || (c >= 0x2028 && c <= 0x202E)                        // separators, embeddings, overrides
           || (c >= 0x2066 && c <= 0x2069);                       // isolates
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    for (const unsigned char b : bytes) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
        out += escaped;
    }
}

}  // namespace

std::string ShownText(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    while (!raw.empty()) {
        const Decoded d = DecodeUtf8(raw);
        const std::size_t length = d.length == 0 ? 1 : d.length;
        if (d.length == 0 || ActsOnTheScreen(d.codePoint)) {
            AppendEscaped(out, raw.substr(0, length));
        } else {
            out.append(raw.substr(0, length));
        }
        raw.remove_prefix(length);
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view raw) {
    while (!raw.empty()) {
        const Decoded d = DecodeUtf8(raw);
        if (d.length == 0) return false;
        raw.remove_prefix(d.length);
    }
    return true;
}

std::string HexBytes(std::string_view raw) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size() * 2);
    for (const unsigned char b : raw) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

}  // namespace tavrin
