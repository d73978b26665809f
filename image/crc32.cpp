// SPDX-License-Identifier: MIT
#include "image/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace tavrin {

std::uint32_t Crc32(std::uint32_t state, const std::uint8_t* bytes, std::size_t count) {
    // zlib answers 0 for a null buffer whatever the state, which would break
    // a chain at an empty chunk.
    if (count == 0) return state;
    // zlib counts in uInt, 32 bits even where size_t is 64: a larger count
    // would be cut short, so it goes in pieces that fit.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    uLong crc = state;
    while (count > 0) {
        const std::size_t n = std::min(count, kPiece);
        crc = crc32(crc, bytes, uInt(n));
        bytes += n;
        count -= n;
    }
    return std::uint32_t(crc);
}

}  // namespace tavrin
