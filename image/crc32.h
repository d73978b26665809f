// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>

namespace tavrin {

// CRC-32 of IEEE 802.3, chained like zlib's crc32: start with state 0 and pass
// each result back in; the chunks' result equals that of their concatenation.
std::uint32_t Crc32(std::uint32_t state, const std::uint8_t* bytes, std::size_t count);

}  // namespace tavrin
