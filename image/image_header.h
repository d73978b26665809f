// SPDX-License-Identifier: MIT
#pragma once
// The first 256 bytes of an image, and the fields the program reads from them.
// All integers are unsigned 32-bit little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/byte_order.h"

namespace tavrin {

inline constexpr std::size_t kHeaderSize = 256;
inline constexpr std::size_t kFixedHeaderSize = 32;
inline constexpr std::size_t kSectionEntrySize = 16;
inline constexpr std::size_t kMaxSections = (kHeaderSize - kFixedHeaderSize) / kSectionEntrySize;  // 14
inline constexpr std::size_t kProductTypeOffset = 16;
inline constexpr std::size_t kProductTypeSize = 16;
inline constexpr std::uint32_t kBootMarker = 0xFFFFFFFF;

struct SectionEntry {
    std::uint32_t fileOffset = 0;
    std::uint32_t address = 0;
    std::uint32_t length = 0;
};

struct ImageHeader {
    std::array<std::uint8_t, kHeaderSize> bytes{};

    std::uint32_t payloadLength() const { return readLe32(&bytes[0]); }
    std::uint32_t storedCrc() const { return readLe32(&bytes[4]); }
    std::uint32_t sectionCount() const { return readLe32(&bytes[12]); }
    const std::uint8_t* productType() const { return &bytes[kProductTypeOffset]; }
    // Entry i of the section table; i < kMaxSections.
    SectionEntry section(std::size_t i) const {
        const std::uint8_t* e = &bytes[kFixedHeaderSize + kSectionEntrySize * i];
        return {readLe32(e), readLe32(e + 4), readLe32(e + 8)};
    }
    bool hasBootSection() const { return section(0).address == kBootMarker; }
};

}  // namespace tavrin
