// SPDX-License-Identifier: MIT
#pragma once
// A JSON value as the text the command line prints. Paths, image fields,
// adapter strings and systems' messages need not be UTF-8: what cannot be
// written as UTF-8 becomes U+FFFD instead of aborting the output, and where
// the raw bytes matter the object carries them in a hex field beside the text.

#include <string>

#include <nlohmann/json.hpp>

#include "text/shown_text.h"

namespace tavrin::cli {

// Beside `object[key]`, when its `text` is not UTF-8 (and so printed with
// U+FFFD), `<key>_hex` with the text's bytes: the field that tells apart two
// names that print alike, and gives back the path a program must open.
template <class Json>
void PutHexOfText(Json& object, const std::string& key, const std::string& text) {
    if (!IsWellFormedUtf8(text)) object[key + "_hex"] = HexBytes(text);
}

// `indent` as nlohmann's dump: -1 for one line.
template <class Json>
std::string JsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavrin::cli
