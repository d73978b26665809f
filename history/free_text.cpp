// SPDX-License-Identifier: MIT
#include "history/free_text.h"

#include "text/cut_text.h"
#include "text/shown_text.h"

namespace tavrin::history {

std::string FreeTextTooLong(std::string_view text) {
    // Counts bytes, not characters: 256 pass, 257 are refused.
    if (text.size() <= kFreeTextMaxBytes) return "";
    return std::to_string(text.size()) + " bytes, more than the " + std::to_string(kFreeTextMaxBytes) +
           " a record keeps";
}

// Escaping comes before cutting, so the limit counts characters as shown, escapes included.
std::string ShownFieldText(std::string_view raw) { return CutWithEllipsis(ShownText(raw), kShownFieldMaxChars); }

}  // namespace tavrin::history
