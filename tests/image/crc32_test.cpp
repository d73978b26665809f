// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "image/crc32.h"
#include "support/image_builder.h"

namespace tavrin {
namespace {

// Checks Crc32 against the standard check value, empty input and a separate bitwise computation,
// and that a result passed back in as the first argument continues the same CRC.
TEST(Crc32, CheckValueAndEmpty) {
    const std::string text = "123456789";
    EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
}

TEST(Crc32, ChunksChainToTheWholeResult) {
    const auto data = testimage::Filled(5000, 3);
    const std::uint32_t whole = Crc32(0, data.data(), data.size());
    EXPECT_EQ(whole, testimage::BitwiseCrc32(data.data(), data.size()));
    // Sizes around 1024 and two extremes: 1 makes 5000 calls, 4999 leaves one byte for the second.
    for (std::size_t chunk : {1u, 7u, 1023u, 1024u, 1025u, 4999u}) {
        std::uint32_t state = 0;
        for (std::size_t at = 0; at < data.size(); at += chunk)
            state = Crc32(state, data.data() + at, std::min(chunk, data.size() - at));
        EXPECT_EQ(state, whole) << "chunk " << chunk;
    }
}

}  // namespace
}  // namespace tavrin
