// SPDX-License-Identifier: MIT
// An image's product text as shown: UTF-8 as it is, GB18030 decoded, the
// rest escaped, and what acts on the screen escaped after decoding too.

#include <gtest/gtest.h>

#include <string>

#include "text/product_text.h"

namespace tavrin {
namespace {

struct ProductCase {
    const char* name;
    std::string raw;
    std::string decoded;  // DecodedProductText
    std::string shown;    // ShownProductText
};

const ProductCase kProductCases[] = {
    {"empty", "", "", ""},
    {"ASCII", "VORTA M2", "VORTA M2", "VORTA M2"},
    {"UTF-8 Chinese kept", "\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},
    // "中文产品" in GB18030: two-byte sequences.
    {"GB18030 decoded", "\xd6\xd0\xce\xc4\xb2\xfa\xc6\xb7", "中文产品", "中文产品"},
    {"GB18030 after ASCII", "K2 \xb2\xfa\xc6\xb7", "K2 产品", "K2 产品"},
    // A space cannot follow a lead byte, 0xFF leads nothing: not GB18030.
    {"undecodable kept, shown escaped", "caf\xe9 \xff", "caf\xe9 \xff", "caf\\xE9 \\xFF"},
    {"cut-off GB18030 at the end", "\xd6\xd0\xce", "\xd6\xd0\xce", "\\xD6\\xD0\\xCE"},
    // Decoding must not let a terminal command through.
    {"controls escaped after decoding", "\x1b]0;\xb2\xfa\x07", "\x1b]0;产\x07", "\\x1B]0;产\\x07"},
    {"controls in UTF-8 escaped", "A\rB", "A\rB", "A\\x0DB"},
};

TEST(ProductText, DecodesGb18030WhereItCanAndEscapesTheRest) {
    for (const ProductCase& c : kProductCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodedProductText(c.raw), c.decoded);
        EXPECT_EQ(ShownProductText(c.raw), c.shown);
    }
}

TEST(Gb18030ToUtf8, RefusesRatherThanReplaces) {
    EXPECT_EQ(Gb18030ToUtf8("\xd6\xd0"), std::optional<std::string>("中"));
    EXPECT_EQ(Gb18030ToUtf8("a\xff"), std::nullopt);
    EXPECT_EQ(Gb18030ToUtf8(""), std::optional<std::string>(""));
}

}  // namespace
}  // namespace tavrin
