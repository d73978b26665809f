// SPDX-License-Identifier: MIT
#pragma once
// A JSON value as the text the command line prints. Paths, image fields,
// adapter strings and systems' messages need not be UTF-8: what cannot be
// written as UTF-8 becomes U+FFFD instead of aborting the output, and where
// the raw bytes matter the object carries them in a hex field beside the text.

#include <string>

#include <nlohmann/json.hpp>

namespace tavrin::cli {

// `indent` as nlohmann's dump: -1 for one line.
template <class Json>
std::string JsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavrin::cli
