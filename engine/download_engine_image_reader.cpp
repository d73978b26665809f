// DownloadEngine's reads of the image, one packet's bytes at a time.
#include "engine/download_engine_image_reader.h"

namespace tavrin {

ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected) {
    std::string why;
    RegularFile::Failure failure = RegularFile::Failure::CannotOpen;
    const std::optional<RegularFile> file = RegularFile::Open(path, why, &failure);
    if (!file) return failure == RegularFile::Failure::NotRegular ? ImageRead::Changed : ImageRead::CannotOpen;
    if (!(file->identity() == expected)) return ImageRead::Changed;
    return file->readAt(offset, out, count) == count ? ImageRead::Ok : ImageRead::Short;
}

}  // namespace tavrin
