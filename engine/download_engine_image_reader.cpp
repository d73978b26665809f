// SPDX-License-Identifier: MIT
// DownloadEngine's reads of the image, one packet's bytes at a time.
#include "engine/download_engine_image_reader.h"

#include "image/crc32.h"
#include "image/regular_file.h"

namespace tavrin {

CheckedSpan ProductSpan(const ImageHeader& header) {
    return {kProductTypeOffset, kProductTypeSize, Crc32(0, header.productType(), kProductTypeSize)};
}

std::optional<CheckedSpan> BlockSpan(const BlockStep& step, const BlockFingerprints& fingerprints) {
    const std::optional<std::uint32_t> fingerprint = fingerprints.of(step.section, step.sent);
    if (!fingerprint) return std::nullopt;
    return CheckedSpan{step.fileOffset, step.count, *fingerprint};
}

ImageRead ReadImageBytes(const std::string& path, const CheckedSpan& span, std::uint8_t* out) {
    std::string why;
    RegularFile::Failure failure = RegularFile::Failure::CannotOpen;
    const std::optional<RegularFile> file = RegularFile::Open(path, why, &failure);
    if (!file) return failure == RegularFile::Failure::NotRegular ? ImageRead::Changed : ImageRead::CannotOpen;
    if (file->readAt(span.offset, out, span.count) != span.count) return ImageRead::Short;
    return Crc32(0, out, span.count) == span.fingerprint ? ImageRead::Ok : ImageRead::Changed;
}

}  // namespace tavrin
