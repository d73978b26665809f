#pragma once
// Reading and checking an image file. Nothing of the file stays open; the
// payload is checked in 1024-byte pieces.

#include <cstdint>
#include <optional>
#include <string>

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
    // Filled when Loaded (and, where read, for the other results):
    std::string product;            // product type text up to the first NUL
    bool familyMatch = false;
    bool hasBoot = false;
    ImageHeader header;             // bytes past a short file's end are zero
};

ImageLoad LoadImage(const std::string& path);

// "loaded", "checksum_mismatch", "cannot_open", "invalid"
const char* loadStatusName(LoadStatus status);

}  // namespace tavrin
