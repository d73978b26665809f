// SPDX-License-Identifier: MIT
#include "image/image_writer.h"

#include <algorithm>
#include <cstring>

#include "image/crc32.h"
#include "protocol/byte_order.h"

namespace tavrin {

// Lays out an image before any section bytes are supplied, then checksums them as they stream
// past. Plan fixes each offset and starts the CRC over the table and padding. Every section's
// bytes must then go through add in planned order, and seal comes last, since only then is the CRC
// complete. WriteImage runs that sequence in memory; SealImage instead recomputes both fields over
// a finished buffer.
std::optional<ImageWriter> ImageWriter::Plan(std::string_view product, const std::vector<PlannedSection>& sections,
                                             std::string& error, std::size_t dataStart) {
    if (product.size() > kProductTypeSize) {
        error = "product text \"" + std::string(product) + "\" has " + std::to_string(product.size()) +
                " bytes; at most 16 fit";
        return std::nullopt;
    }
    if (sections.empty()) {
        error = "an image needs at least one section";
        return std::nullopt;
    }
    if (sections.size() > kMaxSections) {
        error = std::to_string(sections.size()) + " entries: an image holds at most 14, the boot section included";
        return std::nullopt;
    }
    for (std::size_t i = 1; i < sections.size(); ++i) {
        if (sections[i].address == kBootMarker) {
            error = "address 0xFFFFFFFF marks the boot section, which only the first entry may be";
            return std::nullopt;
        }
    }

    ImageWriter writer;
    const std::size_t tableEnd = kFixedHeaderSize + kSectionEntrySize * sections.size();
    std::uint64_t offset = std::max(tableEnd, dataStart);
    for (const PlannedSection& s : sections) {
        // The narrowing may truncate, but the check below then drops the whole plan.
        writer.entries_.push_back({std::uint32_t(offset), s.address, std::uint32_t(s.length)});
        offset += s.length;
        // The length is tested by itself because a huge 64-bit one could wrap offset back to a
        // small value.
        if (s.length > 0xFFFFFFFFull || offset > 0xFFFFFFFFull) {
            error = "the image would pass 4 GiB; offsets are 32-bit";
            return std::nullopt;
        }
    }
    // Table and padding count as payload: one section of 100 bytes with no dataStart begins at 48,
    // ends at 148 and gives 116.
    writer.payloadLength_ = std::uint32_t(offset - kFixedHeaderSize);

    writer.head_.assign(std::max(tableEnd, dataStart), 0);
    std::uint8_t* head = writer.head_.data();
    writeLe32(head + 12, std::uint32_t(sections.size()));
    // A shorter product stays zero-padded; one of 16 bytes has no terminating NUL.
    std::memcpy(head + kProductTypeOffset, product.data(), product.size());
    for (std::size_t i = 0; i < writer.entries_.size(); ++i) {
        std::uint8_t* e = head + kFixedHeaderSize + kSectionEntrySize * i;
        writeLe32(e, writer.entries_[i].fileOffset);
        writeLe32(e + 4, writer.entries_[i].address);
        writeLe32(e + 8, writer.entries_[i].length);
    }
    // Starts past the fixed header, so filling in the first 8 bytes later does not change the CRC.
    writer.crc_ = Crc32(0, head + kFixedHeaderSize, writer.head_.size() - kFixedHeaderSize);
    return writer;
}

// Chained, so how the bytes are split into calls does not matter, only their order.
void ImageWriter::add(const std::uint8_t* bytes, std::size_t count) { crc_ = Crc32(crc_, bytes, count); }

std::array<std::uint8_t, 8> ImageWriter::seal() const {
    std::array<std::uint8_t, 8> first{};
    writeLe32(&first[0], payloadLength_);
    writeLe32(&first[4], crc_);
    return first;
}

std::optional<std::vector<std::uint8_t>> WriteImage(std::string_view product, const std::vector<SectionBytes>& sections,
                                                    std::string& error, std::size_t dataStart) {
    std::vector<PlannedSection> planned;
    for (const SectionBytes& s : sections) planned.push_back({s.address, s.bytes.size()});
    std::optional<ImageWriter> writer = ImageWriter::Plan(product, planned, error, dataStart);
    if (!writer) return std::nullopt;
    std::vector<std::uint8_t> image = writer->head();
    image.reserve(writer->fileSize());
    for (const SectionBytes& s : sections) {
        writer->add(s.bytes.data(), s.bytes.size());
        image.insert(image.end(), s.bytes.begin(), s.bytes.end());
    }
    const std::array<std::uint8_t, 8> first = writer->seal();
    // Replaces the zeros that head() left for length and CRC.
    std::copy(first.begin(), first.end(), image.begin());
    return image;
}

void SealImage(std::uint8_t* image, std::size_t size) {
    // A size below 32 would wrap here.
    const auto payload = std::uint32_t(size - kFixedHeaderSize);
    writeLe32(image, payload);
    writeLe32(image + 4, Crc32(0, image + kFixedHeaderSize, payload));
}

}  // namespace tavrin
