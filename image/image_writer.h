// SPDX-License-Identifier: MIT
#pragma once
// Writing the image format that image_header.h reads: a 32-byte header
// (payload length, CRC-32 of the payload, section count, product), the
// section table (the boot section first, marked by its address), then each
// section's bytes in order. The payload is everything after the first 32
// bytes. Streams, so an image of any size is written without being held.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_header.h"

namespace tavrin {

// A section as it is planned: where it goes and how many bytes it has.
struct PlannedSection {
    std::uint32_t address = 0;  // kBootMarker for the boot section, which must come first
    std::uint64_t length = 0;
};

class ImageWriter {
public:
    // The layout of an image of `product` (at most 16 bytes) with these
    // sections. The first section's bytes follow the table, or start at
    // `dataStart` when that is later (the space between is zeros). Nothing
    // when no image can hold them, with the reason in `error`.
    static std::optional<ImageWriter> Plan(std::string_view product, const std::vector<PlannedSection>& sections,
                                           std::string& error, std::size_t dataStart = 0);

    // The bytes before the first section's: header, table and padding. Its
    // payload length and CRC are zeros until seal() tells them.
    const std::vector<std::uint8_t>& head() const { return head_; }
    // Section bytes, in order, as they are written after the head.
    void add(const std::uint8_t* bytes, std::size_t count);
    // The file's first 8 bytes once every section byte was added.
    std::array<std::uint8_t, 8> seal() const;

    const std::vector<SectionEntry>& entries() const { return entries_; }
    std::uint32_t payloadLength() const { return payloadLength_; }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t fileSize() const { return std::uint64_t(kFixedHeaderSize) + payloadLength_; }

private:
    ImageWriter() = default;

    std::vector<std::uint8_t> head_;
    std::vector<SectionEntry> entries_;
    std::uint32_t payloadLength_ = 0;
    std::uint32_t crc_ = 0;
};

// A whole image in memory, for images small enough to hold.
struct SectionBytes {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};
// Nothing when no image can hold the sections (see ImageWriter::Plan).
std::optional<std::vector<std::uint8_t>> WriteImage(std::string_view product, const std::vector<SectionBytes>& sections,
                                                    std::string& error, std::size_t dataStart = 0);

// Sets the first 8 bytes of `image` (at least 32 bytes) to the payload
// length and CRC-32 of the bytes after the first 32, whatever they hold: for
// images whose other bytes were made, or broken, by other means.
void SealImage(std::uint8_t* image, std::size_t size);

}  // namespace tavrin
