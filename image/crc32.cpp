#include "image/crc32.h"

#include <array>

namespace tavrin {
namespace {

// Slicing-by-8: table[k][n] is the CRC of byte n followed by k zero bytes, so
// eight input bytes are folded in with eight lookups and no per-bit work.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (std::size_t k = 1; k < 8; ++k) t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    }
    return t;
}

constexpr Tables kTables = makeTables();

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t state, const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t c = ~state;
    for (; count >= 8; count -= 8, bytes += 8) {
        const std::uint32_t lo = le32(bytes) ^ c;
        const std::uint32_t hi = le32(bytes + 4);
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^ kTables[4][lo >> 24] ^
            kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^ kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    }
    for (; count > 0; --count, ++bytes) c = kTables[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace tavrin
