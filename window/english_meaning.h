// SPDX-License-Identifier: MIT
#pragma once
// The program's own words that are not English ("文件出错") stay letter for
// letter, as the device's users know them; a box that shows one gives its
// English meaning on the line under it.

#include <string>

namespace tavrin {

// The English meaning of `text`; empty when it is English already.
std::string EnglishMeaning(const std::string& text);
// What a box shows under `text`: its English meaning, then `detail`.
std::string DetailWithMeaning(const std::string& text, const std::string& detail);

}  // namespace tavrin
