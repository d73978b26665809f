// SPDX-License-Identifier: MIT
#include "text/alike_text.h"

#include <algorithm>
#include <cctype>

#include "text/shown_text.h"

namespace tavrin {

// Tells apart texts that would look the same on screen: each pair of escaped texts is compared
// ignoring case, and both sides of a clash get their raw bytes appended in hex.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::vector<std::string> ShownApart(const std::vector<std::string>& raw) {
    std::vector<std::string> shown;
    for (const std::string& text : raw) shown.push_back(ShownText(text));
    std::vector<bool> alike(shown.size(), false);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            // Equal raw texts are not marked, since their bytes could not tell them apart.
            if (raw[i] != raw[j] && EqualIgnoringCase(shown[i], shown[j])) alike[i] = alike[j] = true;
        }
    }
    // Suffixes wait until all pairs are compared, so that each comparison sees the plain shown
    // texts.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (alike[i]) shown[i] += " (bytes " + HexBytes(raw[i]) + ")";
    }
    return shown;
}

}  // namespace tavrin
