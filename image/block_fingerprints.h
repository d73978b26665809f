// SPDX-License-Identifier: MIT
#pragma once
// What every block a download sends held when the image was checked: the
// CRC-32 of each block's bytes, 4 bytes per 1 KiB block, boot blocks too. A
// read at send time that does not match was changed after the check, however
// the file's times, size and name look.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/image_header.h"

namespace tavrin {

class BlockFingerprints {
public:
    BlockFingerprints() = default;
    // Room for the blocks of entries 0 .. header.sectionCount() - 1, all zero.
    explicit BlockFingerprints(const ImageHeader& header);

    // The fingerprint of the block that starts `sent` bytes into table entry
    // `section` (the block a BlockStep names); nothing for a block the table
    // does not have. A block of no bytes has the CRC-32 of nothing, 0.
    std::optional<std::uint32_t> of(std::uint32_t section, std::uint32_t sent) const;
    // Where the pass stores them; `of` reads them back.
    void set(std::uint32_t section, std::uint32_t sent, std::uint32_t crc);

    std::size_t blockCount() const { return crcs_.size(); }
    friend bool operator==(const BlockFingerprints&, const BlockFingerprints&) = default;

private:
    std::optional<std::size_t> indexOf(std::uint32_t section, std::uint32_t sent) const;

    std::uint32_t sections_ = 0;
    std::array<std::uint32_t, kMaxSections + 1> first_{};  // index of each entry's first block
    std::array<std::uint32_t, kMaxSections> lengths_{};
    std::vector<std::uint32_t> crcs_;
};

}  // namespace tavrin
