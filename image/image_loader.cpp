// SPDX-License-Identifier: MIT
#include "image/image_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "image/block_walk.h"
#include "image/crc32.h"
#include "image/payload_pass.h"
#include "image/product_family.h"
#include "image/regular_file.h"
#include "protocol/download_states.h"

namespace tavrin {
namespace {

// The payload is read in pieces of this size through one buffer, so the
// memory a check takes does not grow with the image.
constexpr std::size_t kChunkSize = 64 * 1024;

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// `length` bytes from offset 32 through `pass`. False when the file ends
// first: bytes that are not there must never make the check pass.
bool readPayload(const RegularFile& file, std::uint32_t length, PayloadPass& pass) {
    std::vector<std::uint8_t> buffer(kChunkSize);
    std::uint64_t done = 0;  // 64 bits: L = 0xFFFFFFFF must not wrap
    while (done < length) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunkSize, length - done));
        const std::size_t got = file.readAt(kFixedHeaderSize + done, buffer.data(), want);
        pass.feed(buffer.data(), got);
        done += got;
        if (got < want) return false;
    }
    return true;
}

// The whole file's CRC-32 from the payload's, read once already: the fixed
// header's bytes before it, the bytes past it after it. None when the bytes
// past the payload cannot all be read.
std::optional<std::uint32_t> wholeFileCrc(const RegularFile& file, const ImageHeader& header, std::uint32_t payloadCrc) {
    const std::uint32_t length = header.payloadLength();
    std::uint32_t crc = Crc32(0, header.bytes.data(), kFixedHeaderSize);
    crc = std::uint32_t(crc32_combine(crc, payloadCrc, z_off_t(length)));
    std::vector<std::uint8_t> buffer(kChunkSize);
    for (std::uint64_t at = kFixedHeaderSize + std::uint64_t(length); at < file.size();) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunkSize, file.size() - at));
        const std::size_t got = file.readAt(at, buffer.data(), want);
        if (got != want) return std::nullopt;
        crc = Crc32(crc, buffer.data(), got);
        at += got;
    }
    return crc;
}

std::string productText(const ImageHeader& header) {
    const auto* p = reinterpret_cast<const char*>(header.productType());
    return std::string(p, strnlen(p, kProductTypeSize));
}

// Why a download of an image with a good checksum would hang, walk off the
// section table or send bytes that were never read; empty when it would not.
std::string invalidReason(const ImageHeader& header, std::uint64_t fileSize) {
    const std::uint64_t payloadEnd = kFixedHeaderSize + std::uint64_t(header.payloadLength());
    const std::uint32_t count = header.sectionCount();
    if (count == 0) return "the section table is empty (section count 0)";
    if (count > kMaxSections)
        return "section count " + std::to_string(count) + " is more than the " + std::to_string(kMaxSections) +
               " entries the header holds";
    if (header.hasBootSection() && count < 2) return "the image has a boot section but no section to download after it";
    for (std::uint32_t i = 0; i < count; ++i) {
        const SectionEntry e = header.section(i);
        const std::string name = (i == 0 && header.hasBootSection()) ? "boot section" : "section " + std::to_string(i);
        const std::uint64_t end = std::uint64_t(e.fileOffset) + e.length;
        if (end > 0xFFFFFFFFull)
            return name + ": offset " + hex32(e.fileOffset) + " plus length " + std::to_string(e.length) +
                   " overflows 32 bits";
        // A section of no bytes sends none, wherever it points.
        if (e.length == 0) continue;
        if (end > fileSize)
            return name + ": bytes " + std::to_string(e.fileOffset) + " to " + std::to_string(end) +
                   " lie past the end of the file (" + std::to_string(fileSize) + " bytes)";
        // Only the payload's bytes are covered by the checksum.
        if (e.fileOffset < kFixedHeaderSize || end > payloadEnd)
            return name + " lies outside the checksummed payload: it holds bytes " + std::to_string(e.fileOffset) +
                   " to " + std::to_string(end) + ", the checksum covers bytes " + std::to_string(kFixedHeaderSize) +
                   " to " + std::to_string(payloadEnd);
    }
    if (!CountBlockSteps(header, std::uint32_t(state::kMaxBlockSteps)))
        return "the sections need more than " + std::to_string(state::kMaxBlockSteps) +
               " block steps (data blocks plus End), more than a download can count";
    return {};
}

}  // namespace

ImageLoad LoadImage(const std::string& path) {
    ImageLoad load;
    load.status = LoadStatus::CannotOpen;
    // A directory or a device would read as an empty or endless image; it is not one.
    std::string why;
    RegularFile::Failure failure = RegularFile::Failure::CannotOpen;
    const std::optional<RegularFile> file = RegularFile::Open(path, why, &failure);
    if (!file) {
        load.reason = failure == RegularFile::Failure::NotRegular ? path + " is not a regular file"
                                                                   : path + ": " + why;
        return load;
    }
    load.fileSize = file->size();
    // A short file leaves the rest of the copy zero.
    file->readAt(0, load.header.bytes.data(), kHeaderSize);

    const std::uint32_t length = load.header.payloadLength();
    load.product = productText(load.header);
    load.familyMatch = ProductFamily(load.header.productType());
    load.hasBoot = load.header.hasBootSection();

    // The size alone shows a payload the file cannot hold: no need to read
    // what may be gigabytes first. A file that shrinks while read still
    // comes out incomplete below.
    // Shorter than the fixed header is too short whatever the length says.
    const bool tooShort = kFixedHeaderSize + std::uint64_t(length) > load.fileSize;
    // The table is judged before the payload is read, so that the one read
    // also takes the fingerprints of the blocks a download would send.
    const std::string invalid = invalidReason(load.header, load.fileSize);
    PayloadPass pass(load.header, invalid.empty() && !tooShort);
    if (tooShort || !readPayload(*file, length, pass)) {
        load.status = LoadStatus::ChecksumMismatch;
        load.reason = "the header counts " + std::to_string(length) + " payload bytes but the file holds only " +
                      std::to_string(load.fileSize > kFixedHeaderSize ? load.fileSize - kFixedHeaderSize : 0);
        return load;
    }
    load.computedCrc = pass.crc();
    if (pass.crc() != load.header.storedCrc()) {
        load.status = LoadStatus::ChecksumMismatch;
        load.reason = "CRC-32 of the payload is " + hex32(pass.crc()) + ", the header says " + hex32(load.header.storedCrc());
        return load;
    }
    load.reason = invalid;
    load.status = load.reason.empty() ? LoadStatus::Loaded : LoadStatus::Invalid;
    if (load.status == LoadStatus::Loaded) {
        load.fingerprints = std::make_shared<const BlockFingerprints>(std::move(pass.fingerprints()));
        load.fileCrc = wholeFileCrc(*file, load.header, pass.crc());
    }
    return load;
}

const char* loadStatusName(LoadStatus status) {
    switch (status) {
        case LoadStatus::Loaded: return "loaded";
        case LoadStatus::CannotOpen: return "cannot_open";
        case LoadStatus::ChecksumMismatch: return "checksum_mismatch";
        case LoadStatus::Invalid: return "invalid";
    }
    return "unknown";
}

}  // namespace tavrin
