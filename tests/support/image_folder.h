// SPDX-License-Identifier: MIT
#pragma once
// An image alone in a folder of its own, so that the folder can be moved away
// and back: the file cannot be opened meanwhile, yet stays the very file the
// download began with (moving the file itself would change its status-change
// time).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/test_image.h"

namespace tavrin::testing {

class ImageInItsOwnFolder {
public:
    explicit ImageInItsOwnFolder(const Bytes& content) {
        const TempImageFile unique({});  // a name nobody else uses, for the folder
        folder_ = unique.path() + ".folder";
        std::filesystem::create_directory(folder_);
        path_ = folder_ + "/image.zpr";
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                     std::streamsize(content.size()));
    }
    ~ImageInItsOwnFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::remove_all(folder_ + ".away", ignored);
    }
    ImageInItsOwnFolder(const ImageInItsOwnFolder&) = delete;
    ImageInItsOwnFolder& operator=(const ImageInItsOwnFolder&) = delete;

    const std::string& path() const { return path_; }
    bool hide() const { return std::rename(folder_.c_str(), (folder_ + ".away").c_str()) == 0; }
    bool bringBack() const { return std::rename((folder_ + ".away").c_str(), folder_.c_str()) == 0; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace tavrin::testing
