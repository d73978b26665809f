// SPDX-License-Identifier: MIT
#pragma once
// DownloadEngine's reads of the image: a few bytes by path, the way every step
// that sends file content does (open, read, close), and only when they are
// the bytes the image held when it was checked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/block_fingerprints.h"
#include "image/block_walk.h"
#include "image/image_header.h"

namespace tavrin {

// Bytes of the image a step sends, and the CRC-32 they had at the check.
struct CheckedSpan {
    std::uint64_t offset = 0;
    std::size_t count = 0;
    std::uint32_t fingerprint = 0;
    friend bool operator==(const CheckedSpan&, const CheckedSpan&) = default;
};

// The product type the identify and signature packets carry: header bytes,
// which the payload's checksum does not cover, so they are held to the header
// the download started with.
CheckedSpan ProductSpan(const ImageHeader& header);
// A block's bytes; nothing when the fingerprints have no such block.
std::optional<CheckedSpan> BlockSpan(const BlockStep& step, const BlockFingerprints& fingerprints);

enum class ImageRead {
    Ok,
    CannotOpen,  // the file cannot be opened now; the step may be retried
    Short,       // fewer bytes than asked: the offset or length runs past the end
    Changed,     // the bytes differ from the checked ones (or the path is no regular file)
};

// Reads exactly the span's bytes into `out` and holds them to its
// fingerprint. Never blocks in open: a FIFO or device put in the image's
// place is Changed. Unless Ok, `why` (when given) says what was found, in
// words for the operator, the system's own where it gave any.
ImageRead ReadImageBytes(const std::string& path, const CheckedSpan& span, std::uint8_t* out,
                         std::string* why = nullptr);

}  // namespace tavrin
