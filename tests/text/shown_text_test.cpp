// SPDX-License-Identifier: MIT
// How text from outside is shown: what a terminal or a window would act on
// comes out as \xNN, everything else as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "text/shown_text.h"

namespace tavrin {
namespace {

// Checks how ShownText escapes text and how HexBytes prints raw bytes. Each table entry becomes a
// test of its own through ShownTextCases, with a test name made from the entry's description.
// Every case is checked twice, on the raw text and again on the expected result, so an expected
// text must itself come through unchanged.
struct ShownCase {
    const char* name;
    std::string raw;
    std::string shown;
};

// Some literals are split, as in "\x9b" "31m", because a hex escape takes in every hex digit that
// follows it. The NUL case gives its length, 5, or the string would end at the NUL. Several
// entries sit on both sides of a boundary: U+009B is escaped while U+00A0 is kept, and U+202E is
// escaped while its neighbour U+202F is kept.
const ShownCase kShownCases[] = {
    {"empty", "", ""},
    {"printable ASCII", "VORTA M2 /tmp/a b.zpr", "VORTA M2 /tmp/a b.zpr"},
    {"backslash stays", "C:\\firmware\\app.zpr", "C:\\firmware\\app.zpr"},
    {"title sequence", "A\x1b]0;pwned\x07Z", "A\\x1B]0;pwned\\x07Z"},
    {"clear screen", "\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
    {"CR and LF", "ok\rbad\nnext", "ok\\x0Dbad\\x0Anext"},
    {"NUL and TAB", std::string("a\0b\tc", 5), "a\\x00b\\x09c"},
    {"DEL", "a\x7f", "a\\x7F"},
    {"C1 CSI as a raw byte", "\x9b" "31m", "\\x9B31m"},
    {"C1 CSI as UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m"},
    {"C1 NEL and OSC as UTF-8", "\xc2\x85\xc2\x9d", "\\xC2\\x85\\xC2\\x9D"},
    {"first printable after C1", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
    {"Latin-1 byte", "caf\xe9", "caf\\xE9"},
    {"stray continuation byte", "a\x80z", "a\\x80z"},
    {"cut-off sequence at the end", "ab\xe6\x96", "ab\\xE6\\x96"},
    {"cut-off sequence before ASCII", "\xe6\x96Z", "\\xE6\\x96Z"},
    {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
    {"overlong three-byte", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
    {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"bytes never in UTF-8", "\xfe\xff", "\\xFE\\xFF"},
    {"Chinese", "文件出错", "文件出错"},
    {"accented letters", "Ærø café", "Ærø café"},
    {"four-byte character", "\xf0\x9f\x94\x8c plug", "\xf0\x9f\x94\x8c plug"},
    {"right-to-left override", "abc\xe2\x80\xae" "fed", "abc\\xE2\\x80\\xAEfed"},
    {"left-to-right embedding and pop", "\xe2\x80\xaa" "x\xe2\x80\xac", "\\xE2\\x80\\xAAx\\xE2\\x80\\xAC"},
    {"right-to-left embedding, left-to-right override", "\xe2\x80\xab\xe2\x80\xad",
     "\\xE2\\x80\\xAB\\xE2\\x80\\xAD"},
    {"isolates", "\xe2\x81\xa6" "a\xe2\x81\xa7" "b\xe2\x81\xa8" "c\xe2\x81\xa9",
     "\\xE2\\x81\\xA6a\\xE2\\x81\\xA7b\\xE2\\x81\\xA8c\\xE2\\x81\\xA9"},
    {"bidi marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
    {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9"},
    {"neighbours of the bidi controls", "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
};

class ShownTextCases : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextCases, ShowsWhatActsOnTheScreenAsHex) {
    const ShownCase& c = GetParam();
    EXPECT_EQ(ShownText(c.raw), c.shown);
    // What is shown is shown as it stands: escaping it again changes nothing.
    EXPECT_EQ(ShownText(c.shown), c.shown);
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique in
// the suite. "C1 CSI as UTF-8" becomes C1_CSI_as_UTF_8, so descriptions that differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Strings, ShownTextCases, ::testing::ValuesIn(kShownCases),
                         [](const ::testing::TestParamInfo<ShownCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // The cast matters where char is signed: isalnum is undefined for
                                 // negative values other than EOF.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(HexBytes, EveryByteAsTwoLowerCaseDigits) {
    EXPECT_EQ(HexBytes(""), "");
    // The length of 4 keeps the NUL in the string, and it must come out as 00 rather than end the
    // output.
    EXPECT_EQ(HexBytes(std::string("A\0\x1b\xff", 4)), "41001bff");
}

}  // namespace
}  // namespace tavrin
