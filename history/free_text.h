// SPDX-License-Identifier: MIT
#pragma once
// Free text an operator gives a record: a tag (a scanned serial number), a
// station's name, a unit's serial number. One bound for all of it, so that
// one pasted file cannot make every row of a table, a window or a
// spreadsheet that wide, nor every record that large.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::history {

inline constexpr std::size_t kFreeTextMaxBytes = 256;

// How many characters of a field a window's record table shows; the rest is
// cut with "…" (rows written before the bound may be longer, and a field
// from outside may be too).
inline constexpr std::size_t kShownFieldMaxChars = 300;

// A field as a window's record table shows it: escaped (ShownText), cut to
// kShownFieldMaxChars.
std::string ShownFieldText(std::string_view raw);

// "" when `text` is within the bound, else why it is refused, for after the
// name of what was given: "131072 bytes, more than the 256 a record keeps".
std::string FreeTextTooLong(std::string_view text);

}  // namespace tavrin::history
