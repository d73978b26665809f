// SPDX-License-Identifier: MIT
#include "image/payload_pass.h"

#include <zlib.h>

#include <algorithm>

#include "image/crc32.h"
#include "protocol/packets.h"

namespace tavrin {
namespace {

constexpr std::uint64_t kBlockBytes = kMaxBlockData;

// crc(A) as it stands after a block's worth of bytes more: multiplying by a
// fixed power of x modulo the CRC's polynomial is linear, so four tables of
// 256 do it for any CRC (zlib's own way takes a bit-by-bit loop every time).
class BlockShift {
public:
    BlockShift() {
        const uLong op = crc32_combine_gen(z_off_t(kBlockBytes));
        for (int k = 0; k < 4; ++k)
            for (std::uint32_t b = 0; b < 256; ++b) table_[k][b] = std::uint32_t(crc32_combine_op(b << (8 * k), 0, op));
    }
    std::uint32_t operator()(std::uint32_t crc) const {
        return table_[0][crc & 0xFF] ^ table_[1][(crc >> 8) & 0xFF] ^ table_[2][(crc >> 16) & 0xFF] ^
               table_[3][crc >> 24];
    }

private:
    std::array<std::array<std::uint32_t, 256>, 4> table_{};
};

// crc(A followed by B) from crc(A), crc(B) and B's length. Most pieces are a
// whole block long; a piece is never longer than one read (64 KiB), so its
// length fits z_off_t even where that is 32 bits (Windows).
std::uint32_t Join(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    static const BlockShift shiftByBlock;
    if (first == 0) return second;  // the CRC of what came before is no factor then
    if (secondLength == kBlockBytes) return shiftByBlock(first) ^ second;
    return std::uint32_t(crc32_combine(first, second, z_off_t(secondLength)));
}

}  // namespace

PayloadPass::PayloadPass(const ImageHeader& header, bool fingerprint) {
    if (!fingerprint) return;
    fingerprints_ = BlockFingerprints(header);
    const std::uint32_t count = std::min<std::uint32_t>(header.sectionCount(), kMaxSections);
    for (std::uint32_t i = 0; i < count; ++i) {
        const SectionEntry e = header.section(i);
        if (e.length == 0) continue;
        spans_[spanCount_++] = {i, e.fileOffset, std::uint64_t(e.fileOffset) + e.length, 0};
    }
}

std::uint64_t PayloadPass::nextCut(std::uint64_t at, std::uint64_t limit) const {
    std::uint64_t cut = limit;
    for (std::size_t i = 0; i < spanCount_; ++i) {
        const Span& s = spans_[i];
        if (at < s.begin) {
            cut = std::min(cut, s.begin);
        } else if (at < s.end) {
            const std::uint64_t blockEnd = s.begin + ((at - s.begin) / kBlockBytes + 1) * kBlockBytes;
            cut = std::min(cut, std::min(blockEnd, s.end));
        }
    }
    return cut;
}

void PayloadPass::addPiece(std::uint64_t at, const std::uint8_t* bytes, std::size_t count) {
    const std::uint32_t piece = Crc32(0, bytes, count);
    crc_ = Join(crc_, piece, count);
    const std::uint64_t end = at + count;
    for (std::size_t i = 0; i < spanCount_; ++i) {
        Span& s = spans_[i];
        if (at < s.begin || at >= s.end) continue;
        s.blockCrc = Join(s.blockCrc, piece, count);
        const std::uint64_t blockStart = s.begin + (at - s.begin) / kBlockBytes * kBlockBytes;
        if (end == s.end || end - blockStart == kBlockBytes) {
            fingerprints_.set(s.section, std::uint32_t(blockStart - s.begin), s.blockCrc);
            s.blockCrc = 0;
        }
    }
}

void PayloadPass::feed(const std::uint8_t* bytes, std::size_t count) {
    if (spanCount_ == 0) {
        crc_ = Crc32(crc_, bytes, count);
        position_ += count;
        return;
    }
    const std::uint64_t limit = position_ + count;
    while (position_ < limit) {
        const std::uint64_t cut = nextCut(position_, limit);
        addPiece(position_, bytes, std::size_t(cut - position_));
        bytes += cut - position_;
        position_ = cut;
    }
}

}  // namespace tavrin
