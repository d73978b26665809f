// SPDX-License-Identifier: MIT
#pragma once
// A file or folder name longer than a file system takes (255 units: bytes on
// Linux, UTF-16 characters on Windows) makes the open fail whatever the
// path's whole length: the reason then names that limit, and which name
// broke it, rather than the system's "File name too long".

#include <cstddef>
#include <optional>
#include <string>

namespace tavrin {

inline constexpr std::size_t kLongestName = 255;

enum class NameUnits { Bytes, Utf16 };

struct LongName {
    std::string name;    // as in the path (UTF-8)
    std::size_t length;  // in the units counted
};

// The first part of `path` (UTF-8) longer than kLongestName `units`. Parts
// are split at '/', and also at '\\' when `backslashSeparates`.
std::optional<LongName> FirstLongName(const std::string& path, NameUnits units, bool backslashSeparates);

// "the name "abc…" is 300 bytes long; a file or folder name takes at most 255"
// (the name cut short, and to be escaped where it is shown, as a path is).
std::string LongNameReason(const LongName& name, NameUnits units);

}  // namespace tavrin
