// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_image_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace tavrin::fuzz {
namespace {

// `fd` must stay declared before `path`, whose initialiser reads it.
struct MemoryFile {
    int fd = memfd_create("tavrin-fuzz-image", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

}  // namespace

const std::string& WriteImageFile(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile file;
    // Emptied first, or a shorter input would keep the tail of a longer one before it.
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0 || pwrite(file.fd, data, size, 0) != ssize_t(size)) std::abort();
    return file.path;
}

}  // namespace tavrin::fuzz
