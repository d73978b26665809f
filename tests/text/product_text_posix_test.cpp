// SPDX-License-Identifier: MIT
// GB18030's four-byte forms, which iconv knows (wine's code pages do not).

#include <gtest/gtest.h>

#include "text/product_text.h"

namespace tavrin {
namespace {

TEST(ProductText, DecodesGb18030FourByteForms) {
    // U+1F600, outside the two-byte range.
    EXPECT_EQ(ShownProductText("\x94\x39\xfc\x36"), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace tavrin
