// SPDX-License-Identifier: MIT
#include "text/long_name.h"

#include "text/cut_text.h"

namespace tavrin {
namespace {

std::size_t Length(const std::string& name, NameUnits units) {
    if (units == NameUnits::Bytes) return name.size();
    // A lead byte starts one UTF-16 unit, a four-byte sequence's two; other
    // bytes (continuations) none. A byte that is no UTF-8 still counts one.
    std::size_t length = 0;
    for (const unsigned char byte : name) {
        if ((byte & 0xC0) == 0x80) continue;
        length += byte >= 0xF0 && byte <= 0xF4 ? 2 : 1;
    }
    return length;
}

}  // namespace

std::optional<LongName> FirstLongName(const std::string& path, NameUnits units, bool backslashSeparates) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && path[end] != '/' && !(backslashSeparates && path[end] == '\\')) ++end;
        std::string name = path.substr(start, end - start);
        const std::size_t length = Length(name, units);
        if (length > kLongestName) return LongName{std::move(name), length};
        start = end + 1;
    }
    return std::nullopt;
}

std::string LongNameReason(const LongName& name, NameUnits units) {
    return "the name \"" + CutWithEllipsis(name.name, 24) + "\" is " + std::to_string(name.length) +
           (units == NameUnits::Bytes ? " bytes" : " characters") + " long; a file or folder name takes at most " +
           std::to_string(kLongestName);
}

}  // namespace tavrin
