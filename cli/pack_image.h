// SPDX-License-Identifier: MIT
#pragma once
// Writing an image file from a product type, an optional boot file and the
// section files, as `tavrin-cli pack` does.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::cli {

struct PackSection {
    std::uint32_t address = 0;
    std::string path;
};

struct PackRequest {
    std::string output;
    std::string product;                 // at most 16 bytes
    std::optional<std::string> bootPath; // entry 0 with the boot marker when given
    std::vector<PackSection> sections;
};

struct PackResult {
    bool ok = false;
    std::string error;  // why nothing was written
    std::uint32_t payloadLength = 0;
    std::uint32_t crc = 0;
};

// The image as ImageWriter lays it out (boot entry first, then each file's
// bytes in order, right after the table). The image goes to a temporary file next to the output and is renamed over it,
// so the output is never half-written. An output that exists must be a
// regular file (not a symlink, device or FIFO) and none of the inputs.
PackResult PackImage(const PackRequest& request);

// "0x8010000" or "134283264"; nothing when it is neither or above 32 bits.
std::optional<std::uint32_t> ParseAddress(const std::string& text);

}  // namespace tavrin::cli
