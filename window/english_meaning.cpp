// SPDX-License-Identifier: MIT
#include "window/english_meaning.h"

#include "engine/message_texts.h"

namespace tavrin {

// Gives a known non-English text its English meaning, which DetailWithMeaning sets above the
// detail with a blank line between; without a meaning the detail passes unchanged.
std::string EnglishMeaning(const std::string& text) {
    if (text == text::kFileError) return "File error";
    return {};
}

std::string DetailWithMeaning(const std::string& text, const std::string& detail) {
    const std::string meaning = EnglishMeaning(text);
    if (meaning.empty()) return detail;
    return detail.empty() ? meaning : meaning + "\n\n" + detail;
}

}  // namespace tavrin
