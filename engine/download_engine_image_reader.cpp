// SPDX-License-Identifier: MIT
// DownloadEngine's reads of the image, one packet's bytes at a time.
#include "engine/download_engine_image_reader.h"

#include <string_view>

#include "image/crc32.h"
#include "image/regular_file.h"

namespace tavrin {

// Ties each image read to a checksum taken earlier: the span builders pair a place in the file
// with its expected CRC-32, and ReadImageBytes opens the file afresh, reads that place and
// compares. No handle is kept between calls, so a file replaced between two steps is read as it
// now stands and must still match.
CheckedSpan ProductSpan(const ImageHeader& header) {
    return {kProductTypeOffset, kProductTypeSize, Crc32(0, header.productType(), kProductTypeSize)};
}

std::optional<CheckedSpan> BlockSpan(const BlockStep& step, const BlockFingerprints& fingerprints) {
    const std::optional<std::uint32_t> fingerprint = fingerprints.of(step.section, step.sent);
    if (!fingerprint) return std::nullopt;
    return CheckedSpan{step.fileOffset, step.count, *fingerprint};
}

ImageRead ReadImageBytes(const std::string& path, const CheckedSpan& span, std::uint8_t* out, std::string* why) {
    std::string found;
    const ImageRead read = [&] {
        RegularFile::Failure failure = RegularFile::Failure::CannotOpen;
        std::string openError;
        const std::optional<RegularFile> file = RegularFile::Open(path, openError, &failure);
        if (!file) {
            // Changed rather than CannotOpen, because the sequencer retries CannotOpen for a while
            // but ends the download at once on Changed.
            if (failure == RegularFile::Failure::NotRegular) {
                found = "the image's path no longer names a regular file";
                return ImageRead::Changed;
            }
            // The open's own words lead with "cannot open it": say what "it" is.
            constexpr std::string_view kOpenWords = "cannot open it: ";
            if (openError.starts_with(kOpenWords)) openError.erase(0, kOpenWords.size());
            found = "cannot open the image: " + openError;
            return ImageRead::CannotOpen;
        }
        std::string readError;
        if (file->readAt(span.offset, out, span.count, &readError) != span.count) {
            // Without an error text the shortfall is taken as the file's end.
            found = readError.empty() ? std::string("the image is shorter than when it was checked")
                                      : "the image cannot be read: " + readError;
            return ImageRead::Short;
        }
        // The bytes are already in `out` when they are checked, so a caller must not use them
        // unless the result is Ok.
        if (Crc32(0, out, span.count) == span.fingerprint) return ImageRead::Ok;
        found = "the image has changed since it was checked";
        return ImageRead::Changed;
    }();
    // After Ok `found` is empty, which clears any older text in `why`.
    if (why) *why = std::move(found);
    return read;
}

}  // namespace tavrin
