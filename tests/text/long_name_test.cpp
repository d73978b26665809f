// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/long_name.h"

namespace tavrin {
namespace {

// Checks the search for an over-long name in a path, and the sentence that reports it. The limit
// of 255 applies to each name between separators, not to the whole path, and is counted in bytes
// or UTF-16 units as the case asks. The table gives the expected length and start of the name
// found, and a second test checks the wording.
TEST(FirstLongName, FindsTheFirstNameOverTheLimitInItsUnits) {
    struct Case {
        const char* name;
        std::string path;
        NameUnits units;
        bool backslashSeparates;
        std::optional<std::size_t> length;  // of the name found; none when every name fits
        std::size_t nameStartsAt = 0;       // where in `path` the name found starts
    };
    const std::string a255(255, 'a'), b256(256, 'b'), c300(300, 'c');
    // "产" is three bytes of UTF-8 and one UTF-16 unit; "😀" four bytes and two units.
    std::string cjk100;
    for (int i = 0; i < 100; ++i) cjk100 += "\xe4\xba\xa7";
    std::string emoji128;
    for (int i = 0; i < 128; ++i) emoji128 += "\xf0\x9f\x98\x80";
    // Starts are byte offsets into the path: in "C:/" + a255 + "/" + b256 the long name begins at
    // 3 + 255 + 1 = 259. Where a backslash is an ordinary character, two names of 255 joined by
    // one count as 255 + 1 + 255 = 511.
    const Case cases[] = {
        {"every name at the limit", "/tmp/" + a255 + "/" + a255, NameUnits::Bytes, false, std::nullopt},
        {"a folder one over", "/tmp/" + b256 + "/x.zpr", NameUnits::Bytes, false, 256, 5},
        {"the file's name over", "/tmp/x/" + c300, NameUnits::Bytes, false, 300, 7},
        {"the first of two", "/" + c300 + "/" + b256, NameUnits::Bytes, false, 300, 1},
        {"a long whole path of short names", "/" + a255 + "/" + a255 + "/" + a255, NameUnits::Bytes, false,
         std::nullopt},
        {"a relative name", c300, NameUnits::Bytes, false, 300, 0},
        {"300 bytes of CJK are 100 bytes too many", "/tmp/" + cjk100, NameUnits::Bytes, false, 300, 5},
        {"but 100 UTF-16 characters fit", "C:\\tmp\\" + cjk100, NameUnits::Utf16, true, std::nullopt},
        {"a four-byte character counts two UTF-16 units", "C:\\" + emoji128, NameUnits::Utf16, true, 256, 3},
        {"backslashes separate on Windows", "C:\\" + a255 + "\\" + a255, NameUnits::Utf16, true, std::nullopt},
        {"slashes too", "C:/" + a255 + "/" + b256, NameUnits::Utf16, true, 256, 259},
        {"not on Linux, where a backslash is a character", "/tmp/" + a255 + "\\" + a255, NameUnits::Bytes, false, 511,
         5},
        {"a UNC share", "\\\\server\\share\\" + b256, NameUnits::Utf16, true, 256, 15},
        {"empty", "", NameUnits::Bytes, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LongName> found = FirstLongName(c.path, c.units, c.backslashSeparates);
        // Fatal, because the lines below dereference both optionals.
        ASSERT_EQ(found.has_value(), c.length.has_value());
        if (!found) continue;
        // The length is in the case's units, while name.size() is in bytes: the 128 emoji are 256
        // UTF-16 units but 512 bytes.
        EXPECT_EQ(found->length, *c.length);
        EXPECT_EQ(c.path.compare(c.nameStartsAt, found->name.size(), found->name), 0);
        // The comparison above would also accept a name cut short, since that still matches the
        // path. So the name must be followed by the end of the path or by a separator that counts
        // in this case.
        EXPECT_TRUE(c.nameStartsAt + found->name.size() == c.path.size() ||
                    c.path[c.nameStartsAt + found->name.size()] == '/' ||
                    (c.backslashSeparates && c.path[c.nameStartsAt + found->name.size()] == '\\'))
            << "the whole name";
    }
}

TEST(LongNameReason, NamesTheLimitTheUnitsAndTheNameCutShort) {
    // "firmware-" is 9 characters, so 291 more make the 300 given as the length. The reason quotes
    // the name cut short but still reports the full length.
    const LongName name{"firmware-" + std::string(291, 'x'), 300};
    EXPECT_EQ(LongNameReason(name, NameUnits::Bytes),
              "the name \"firmware-xxxxxxxxxxxxxx\xe2\x80\xa6\" is 300 bytes long; a file or folder name takes at "
              "most 255");
    EXPECT_NE(LongNameReason(name, NameUnits::Utf16).find("is 300 characters long"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
