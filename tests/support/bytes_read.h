// SPDX-License-Identifier: MIT
#pragma once
// How many bytes this process has read from files so far: lets a test tell
// that a file was left unread without timing anything.

#include <cstdint>

namespace tavrin::testimage {

std::uint64_t BytesReadSoFar();

// A file that size ends in a hole: no disk and no page of memory until read.
inline constexpr std::uint64_t kSparseFileSize = std::uint64_t(2) << 30;  // 2 GiB

}  // namespace tavrin::testimage
