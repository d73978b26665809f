// SPDX-License-Identifier: MIT
#pragma once
// One read of the payload gives both its CRC-32 and the fingerprint of every
// block a download will send: each byte is put through the CRC once, in
// pieces cut at every block boundary, and the pieces' CRCs are joined into
// the payload's and the blocks' (zlib's crc32_combine).

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/block_fingerprints.h"
#include "image/image_header.h"

namespace tavrin {

class PayloadPass {
public:
    // Fingerprints the blocks of every table entry when `fingerprint` is set;
    // the caller has made sure each entry with bytes lies within the payload.
    PayloadPass(const ImageHeader& header, bool fingerprint);

    // The next `count` bytes of the payload, in file order.
    void feed(const std::uint8_t* bytes, std::size_t count);

    std::uint32_t crc() const { return crc_; }
    BlockFingerprints& fingerprints() { return fingerprints_; }

private:
    // A table entry's bytes in the file, and the CRC of its current block so far.
    struct Span {
        std::uint32_t section = 0;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        std::uint32_t blockCrc = 0;
    };
    // Where the piece that starts at `at` must end at the latest.
    std::uint64_t nextCut(std::uint64_t at, std::uint64_t limit) const;
    void addPiece(std::uint64_t at, const std::uint8_t* bytes, std::size_t count);

    std::uint64_t position_ = kFixedHeaderSize;  // file offset of the next byte fed
    std::uint32_t crc_ = 0;
    BlockFingerprints fingerprints_;
    std::array<Span, kMaxSections> spans_{};
    std::size_t spanCount_ = 0;
};

}  // namespace tavrin
