// SPDX-License-Identifier: MIT
#pragma once
// Text from outside the program (paths, image fields, adapter strings, device
// bytes) as a terminal or a window may show it. Such text can hold bytes that
// a terminal takes as commands (ESC sequences set its title or clear it, BEL
// rings, CR overwrites the line) and characters that reorder what follows
// them on the screen (a right-to-left override shows the rest reversed).
//
// ShownText keeps printable ASCII and well-formed UTF-8 as they are, and
// shows every other byte as \xNN (two upper-case hex digits): C0 controls and
// DEL, bytes that are not well-formed UTF-8, and the UTF-8 bytes of the C1
// controls (U+0080 ... U+009F), the bidirectional formatting characters
// (U+061C, U+200E, U+200F, U+202A ... U+202E, U+2066 ... U+2069) and the
// line and paragraph separators (U+2028, U+2029). Its result is valid UTF-8
// and shows as it stands, so showing it again changes nothing. A backslash
// stays a backslash: paths on Windows are full of them.

#include <string>
#include <string_view>

namespace tavrin {

std::string ShownText(std::string_view raw);

// Whether `raw` is well-formed UTF-8 throughout (control characters count as
// well-formed: this says how to decode, not what to show).
bool IsWellFormedUtf8(std::string_view raw);

// Every byte as two lower-case hex digits, for the machine-readable outputs
// that must keep bytes no text encoding can carry.
std::string HexBytes(std::string_view raw);

}  // namespace tavrin
