// SPDX-License-Identifier: MIT
#include "image/block_fingerprints.h"

#include <algorithm>

#include "image/block_walk.h"
#include "protocol/packets.h"

namespace tavrin {

// Keeps one CRC per block in a single flat vector, with the entries' blocks laid end to end. The
// constructor fixes where each entry's run starts; set and of both find their slot through
// indexOf. Lengths 2500, 0 and 100 give starts 0, 3 and 3, and 4 slots.
BlockFingerprints::BlockFingerprints(const ImageHeader& header)
    : sections_(std::min<std::uint32_t>(header.sectionCount(), kMaxSections)) {
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < sections_; ++i) {
        first_[i] = std::uint32_t(total);
        lengths_[i] = header.section(i).length;
        total += BootBlockCount(lengths_[i]);
    }
    first_[sections_] = std::uint32_t(total);
    crcs_.assign(total, 0);
}

std::optional<std::size_t> BlockFingerprints::indexOf(std::uint32_t section, std::uint32_t sent) const {
    // Only exact block starts inside the entry pass, so an empty entry has no index and set
    // ignores it.
    if (section >= sections_ || sent >= lengths_[section] || sent % kMaxBlockData != 0) return std::nullopt;
    return first_[section] + sent / kMaxBlockData;
}

std::optional<std::uint32_t> BlockFingerprints::of(std::uint32_t section, std::uint32_t sent) const {
    // An empty section's one block carries nothing: there is nothing to change.
    if (section < sections_ && lengths_[section] == 0 && sent == 0) return 0u;
    const std::optional<std::size_t> index = indexOf(section, sent);
    if (!index) return std::nullopt;
    return crcs_[*index];
}

void BlockFingerprints::set(std::uint32_t section, std::uint32_t sent, std::uint32_t crc) {
    if (const std::optional<std::size_t> index = indexOf(section, sent)) crcs_[*index] = crc;
}

}  // namespace tavrin
