// SPDX-License-Identifier: MIT
#pragma once
// Reading and checking an image file. Nothing of the file stays open; the
// payload is read once, in fixed pieces, for its checksum and the blocks'
// fingerprints.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/block_fingerprints.h"
#include "image/image_header.h"

namespace tavrin {

enum class LoadStatus {
    Loaded,
    CannotOpen,        // the file cannot be opened for reading
    ChecksumMismatch,  // the CRC-32 of the payload differs from the stored one
    Invalid,           // checksum fine, but a download of it would hang or send unread bytes
};

struct ImageLoad {
    LoadStatus status = LoadStatus::CannotOpen;
    std::string reason;             // readable why, for everything but Loaded
    std::uint64_t fileSize = 0;
    // The payload's CRC-32; none when the file is too short to hold the payload.
    std::optional<std::uint32_t> computedCrc;
    // When Loaded: the CRC-32 of the whole file, as read at this check. The
    // stored CRC-32 leaves out the header (the product among it): this one
    // tells whether the file is still the one loaded before.
    std::optional<std::uint32_t> fileCrc;
    // Filled when Loaded (and, where read, for the other results):
    std::string product;            // product type text up to the first NUL
    bool familyMatch = false;
    bool hasBoot = false;
    ImageHeader header;             // bytes past a short file's end are zero
    // When Loaded: what each block a download sends held at this check.
    // Shared, so that every port of one command sends against one check.
    std::shared_ptr<const BlockFingerprints> fingerprints;
};

ImageLoad LoadImage(const std::string& path);

// "loaded", "checksum_mismatch", "cannot_open", "invalid"
const char* loadStatusName(LoadStatus status);

}  // namespace tavrin
