#pragma once
// DownloadEngine's reads of the image: a few bytes by path, the way every step
// that sends file content does (open, read, close), noticing when the file is
// no longer the one the download started with.

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/regular_file.h"

namespace tavrin {

enum class ImageRead {
    Ok,
    CannotOpen,  // the file cannot be opened now; the step may be retried
    Short,       // fewer bytes than asked: the offset or length runs past the end
    Changed,     // not the file of `expected` any more (or no regular file)
};

// Reads exactly `count` bytes at `offset` into `out`. Never blocks in open: a
// FIFO or device put in the image's place is Changed.
ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected);

}  // namespace tavrin
