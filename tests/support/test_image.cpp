// SPDX-License-Identifier: MIT
#include "support/test_image.h"

#include <algorithm>

namespace tavrin::testing {

// Makes repeatable test bytes, and images whose header is at least 256 bytes.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // The shift tells blocks apart: with seed 1, byte 0 is 1 and byte 256 is 2.
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

Bytes BuildTestImage(const TestImageSpec& layout) {
    TestImageSpec padded = layout;
    padded.headerSize = std::max<std::size_t>(padded.headerSize, 256);
    return testimage::BuildImage(padded);
}

}  // namespace tavrin::testing
