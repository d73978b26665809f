#include "image/image_loader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/download_states.h"
#include "image/block_walk.h"
#include "image/crc32.h"
#include "image/product_family.h"

namespace tavrin {
namespace {

constexpr std::size_t kChunkSize = 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// CRC-32 of `length` bytes from offset 32, in 1024-byte pieces through one
// buffer. `complete` is false when the file ends first: bytes that are not
// there must never make the check pass.
struct PayloadCrc {
    std::uint32_t crc = 0;
    bool complete = true;
};

PayloadCrc payloadCrc(std::FILE* f, std::uint32_t length) {
    PayloadCrc result;
    if (length == 0) return result;
    if (fseeko(f, off_t(kFixedHeaderSize), SEEK_SET) != 0) {
        result.complete = false;
        return result;
    }
    std::array<std::uint8_t, kChunkSize> buffer;
    std::uint64_t done = 0;  // 64 bits: L = 0xFFFFFFFF must not wrap
    while (done < length) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunkSize, length - done));
        const std::size_t got = std::fread(buffer.data(), 1, want, f);
        result.crc = Crc32(result.crc, buffer.data(), got);
        done += got;
        if (got < want) {
            result.complete = false;
            break;
        }
    }
    return result;
}

std::string productText(const ImageHeader& header) {
    const auto* p = reinterpret_cast<const char*>(header.productType());
    return std::string(p, strnlen(p, kProductTypeSize));
}

// Why a download of an image with a good checksum would hang, walk off the
// section table or send bytes that were never read; empty when it would not.
std::string invalidReason(const ImageHeader& header, std::uint64_t fileSize) {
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
        if (end > fileSize)
            return name + ": bytes " + std::to_string(e.fileOffset) + " to " + std::to_string(end) +
                   " lie past the end of the file (" + std::to_string(fileSize) + " bytes)";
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
    // O_NONBLOCK: a FIFO must not hold the open until some writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        load.reason = "cannot open " + path + ": " + std::strerror(errno);
        return load;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    // A directory or a device would read as an empty or endless image; it is not one.
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        load.reason = statted ? path + " is not a regular file" : "cannot read " + path;
        return load;
    }
    File f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        load.reason = "cannot read " + path;
        return load;
    }
    load.fileSize = std::uint64_t(st.st_size);
    // A short file leaves the rest of the copy zero.
    const std::size_t headerBytes = std::fread(load.header.bytes.data(), 1, kHeaderSize, f.get());
    (void)headerBytes;

    const std::uint32_t length = load.header.payloadLength();
    load.product = productText(load.header);
    load.familyMatch = ProductFamily(load.header.productType());
    load.hasBoot = load.header.hasBootSection();

    // The size alone shows a payload the file cannot hold: no need to read
    // what may be gigabytes first. A file that shrinks while read still
    // comes out incomplete below.
    const bool tooShort = length > 0 && kFixedHeaderSize + std::uint64_t(length) > load.fileSize;
    const PayloadCrc crc = tooShort ? PayloadCrc{0, false} : payloadCrc(f.get(), length);
    load.computedCrc = crc.crc;
    if (!crc.complete) {
        load.status = LoadStatus::ChecksumMismatch;
        load.reason = "the header counts " + std::to_string(length) + " payload bytes but the file holds only " +
                      std::to_string(load.fileSize > kFixedHeaderSize ? load.fileSize - kFixedHeaderSize : 0);
        return load;
    }
    if (crc.crc != load.header.storedCrc()) {
        load.status = LoadStatus::ChecksumMismatch;
        load.reason = "CRC-32 of the payload is " + hex32(crc.crc) + ", the header says " + hex32(load.header.storedCrc());
        return load;
    }
    load.reason = invalidReason(load.header, load.fileSize);
    load.status = load.reason.empty() ? LoadStatus::Loaded : LoadStatus::Invalid;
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
