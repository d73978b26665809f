// SPDX-License-Identifier: MIT
#include "support/file_changes.h"

#include <fstream>

namespace tavrin::testimage {

// Overwrites bytes through a stream opened for reading and writing, which creates no missing file;
// a failed open, seek or write makes the result false.
bool RewriteInPlace(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file.flush());
}

}  // namespace tavrin::testimage
