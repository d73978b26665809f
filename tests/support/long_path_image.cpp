// SPDX-License-Identifier: MIT
#include "support/long_path_image.h"

#include <fstream>
#include <system_error>

namespace tavrin::testing {

// Nests folders until the image's path is long enough, writes the image there, and removes
// everything from the root down.
LongPathImage::LongPathImage(const testimage::Bytes& content, std::size_t longerThan) {
    const testimage::TempFile unique;  // a name nobody else uses, for the root folder
    root_ = unique.path() + ".long";
    folder_ = root_;
    // Counts a separator and the nine characters of "image.zpr". From a 40-character root with 300
    // asked, five folders of 61 give 345, so the path has 355.
    for (char letter = 'a'; folder_.size() + 1 + 9 <= longerThan; ++letter)
        folder_ += PathSeparator() + std::string(60, letter);
    path_ = folder_ + PathSeparator() + "image.zpr";
    std::filesystem::create_directories(SystemPath(folder_));
    putFile(path_, content);
}

LongPathImage::~LongPathImage() {
    std::error_code ignored;
    std::filesystem::remove_all(SystemPath(root_), ignored);
}

void LongPathImage::putFile(const std::string& path, const testimage::Bytes& content) {
    std::ofstream out(SystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
}

}  // namespace tavrin::testing
