// SPDX-License-Identifier: MIT
#pragma once
// Names from outside shown side by side (a port list): two raw names can
// read alike once escaped (a byte 0xFF and the four characters "\xFF"), or
// differ in case only where a typed name is matched ignoring case. The
// operator must see which is which, and a program must never take one for
// the other.

#include <string>
#include <vector>

namespace tavrin {

// Each of `raw` as ShownText shows it; where two would read alike (equal
// ignoring ASCII case while their raw texts differ), each of them followed
// by " (bytes <hex of its raw text>)", so that each reads as its own.
// Texts that are unique stay as ShownText has them.
std::vector<std::string> ShownApart(const std::vector<std::string>& raw);

// Whether two texts are equal ignoring ASCII case.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace tavrin
