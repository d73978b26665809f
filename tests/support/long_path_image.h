// SPDX-License-Identifier: MIT
#pragma once
// An image file at the end of a long path: folders with 60-character names
// nested under a folder of its own in the test's temporary folder, until the
// whole path is over the length asked for (Windows' old limit is 260). Made
// and removed through the extended form where the system needs it, so that
// the test's own file calls are not what is tried.

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/image_builder.h"

namespace tavrin::testing {

class LongPathImage {
public:
    explicit LongPathImage(const testimage::Bytes& content, std::size_t longerThan = 300);
    ~LongPathImage();
    LongPathImage(const LongPathImage&) = delete;
    LongPathImage& operator=(const LongPathImage&) = delete;

    // As a user would give it (UTF-8, the system's separators).
    const std::string& path() const { return path_; }
    // The folder the image is in; beside it a file may be put by `putFile`.
    const std::string& folder() const { return folder_; }
    // Writes `content` to `path` (under this folder), however long.
    static void putFile(const std::string& path, const testimage::Bytes& content);

private:
    std::string root_;
    std::string folder_;
    std::string path_;
};

// The form the test's own std::filesystem calls take `path` in: extended on Windows.
std::filesystem::path SystemPath(const std::string& path);
// The separator a user of the system writes.
char PathSeparator();

}  // namespace tavrin::testing
