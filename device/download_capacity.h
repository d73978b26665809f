// SPDX-License-Identifier: MIT
#pragma once
// The most one download can bring to the device. Whatever arrives on the line,
// the device holds no more than this, so its memory stays bounded.

#include <cstddef>
#include <cstdint>

#include "protocol/download_states.h"
#include "protocol/packets.h"

namespace tavrin::device {

// The sender's state word counts data blocks and then End; it has no room for
// more. Boot blocks are held to the same number: no image the device takes
// has a boot section larger than the sections it can take.
inline constexpr std::size_t kMaxCarriedBlocks = std::size_t(state::kMaxBlockSteps) - 1;  // 49,995
inline constexpr std::uint64_t kMaxCarriedBytes = std::uint64_t(kMaxCarriedBlocks) * kMaxBlockData;

// Of a packet the framer keeps no more bytes than the longest packet has: the
// bytes past that belong to no packet and are only counted.
inline constexpr std::size_t kKeptPacketBytes = kPacketBufferSize;

// Rejected packets the verdict lists; the rest are only counted.
inline constexpr std::size_t kListedRejections = 20;

}  // namespace tavrin::device
