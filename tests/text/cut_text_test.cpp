// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "text/cut_text.h"

namespace tavrin {
namespace {

// Runs CutWithEllipsis over a table of texts and widths. The width counts characters, not bytes,
// and the ellipsis takes up one of them.
TEST(CutWithEllipsis, CutsOnlyWhatIsWiderAndNeverSplitsACharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxChars;
        std::string shown;
    };
    const std::string ellipsis = "\xe2\x80\xa6";
    // At width 5, "abcdef" keeps four characters plus the ellipsis. Three Chinese characters are
    // nine bytes yet fit width 3; with an x added, two remain before the ellipsis. Width 0 leaves
    // no room even for the ellipsis.
    const Case cases[] = {
        {"shorter", "abc", 5, "abc"},
        {"exactly the width", "abcde", 5, "abcde"},
        {"one wider", "abcdef", 5, "abcd" + ellipsis},
        {"empty", "", 3, ""},
        {"no width", "abc", 0, ""},
        {"width one", "abc", 1, ellipsis},
        {"UTF-8 counted as characters", "\xe4\xba\xa7\xe5\x93\x81\xe4\xba\xa7", 3,
         "\xe4\xba\xa7\xe5\x93\x81\xe4\xba\xa7"},
        {"UTF-8 cut between characters", "\xe4\xba\xa7\xe5\x93\x81\xe4\xba\xa7x", 3,
         "\xe4\xba\xa7\xe5\x93\x81" + ellipsis},
        {"131 KB", std::string(131072, 'x'), 60, std::string(59, 'x') + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutWithEllipsis(c.text, c.maxChars), c.shown);
    }
}

}  // namespace
}  // namespace tavrin
