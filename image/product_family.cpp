// SPDX-License-Identifier: MIT
#include "image/product_family.h"

#include <cstring>

namespace tavrin {
namespace {

bool startsWith(const std::uint8_t* p, const char* prefix) {
    return std::memcmp(p, prefix, std::strlen(prefix)) == 0;
}

// The row chosen by the first byte; false when no row is chosen or it does not match.
bool matchesFamilyRow(const std::uint8_t* p) {
    switch (p[0]) {
        case '9': return startsWith(p, "9T");
        case 'K': return startsWith(p, "K2");
        case 'V': return startsWith(p, "VORTA M");
        case 'A': return startsWith(p, "ARC W") && p[5] >= '3' && p[5] <= '6';
        case 'H': return startsWith(p, "H8");
        case '7': return startsWith(p, "730 KELD");
        default: return false;
    }
}

}  // namespace

bool ProductFamily(const std::uint8_t p[16]) {
    return matchesFamilyRow(p) || p[15] == 'S';
}

}  // namespace tavrin
