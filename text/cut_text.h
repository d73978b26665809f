// SPDX-License-Identifier: MIT
#pragma once
// A cell of a table cut to a width, so that one very long value does not
// widen every row: the first characters, then "…".

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin {

// `text` (UTF-8, as ShownText gives it) when it has at most `maxChars`
// characters, else its first `maxChars` - 1 characters and "…". Characters
// are counted as code points: a cut never splits one.
std::string CutWithEllipsis(std::string_view text, std::size_t maxChars);

}  // namespace tavrin
