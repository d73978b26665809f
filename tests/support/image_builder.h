// SPDX-License-Identifier: MIT
#pragma once
// Builds image files for tests with the program's image writer, and breaks
// them after writing where a test needs a broken one; a CRC-32 written
// independently of the program's, to check it against. Also a temporary file
// that removes itself.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "image/image_writer.h"

namespace tavrin::testimage {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t BitwiseCrc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline void Put32(Bytes& image, std::size_t offset, std::uint32_t v) {
    if (image.size() < offset + 4) image.resize(offset + 4);
    for (int i = 0; i < 4; ++i) image[offset + i] = std::uint8_t(v >> (8 * i));
}

inline std::uint32_t Get32(const Bytes& image, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(image[offset + i]) << (8 * i);
    return v;
}

// Sets the payload length to `length` (default: the rest of the file) and the
// stored CRC to that of the payload bytes the file holds.
inline void Seal(Bytes& image, std::optional<std::uint32_t> length = std::nullopt) {
    if (!length && image.size() >= 32) return SealImage(image.data(), image.size());
    const std::uint32_t l = length.value_or(std::uint32_t(image.size() - 32));
    Put32(image, 0, l);
    const std::size_t have = image.size() > 32 ? image.size() - 32 : 0;
    Put32(image, 4, l == 0 ? 0 : BitwiseCrc32(image.data() + 32, std::min<std::size_t>(l, have)));
}

struct Section {
    std::uint32_t address = 0;
    Bytes bytes;
};

inline Bytes Filled(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 7);
    return b;
}

struct ImageSpec {
    std::string product = "PLAIN";  // copied into the 16 product bytes, zero-padded
    std::optional<Bytes> boot;
    std::vector<Section> sections;
    std::size_t headerSize = 0;     // the data starts no earlier than this (0: right after the table)
};

inline Bytes BuildImage(const ImageSpec& layout) {
    std::vector<SectionBytes> sections;
    if (layout.boot) sections.push_back({kBootMarker, *layout.boot});
    for (const Section& s : layout.sections) sections.push_back({s.address, s.bytes});
    std::string error;
    std::optional<Bytes> image = WriteImage(layout.product, sections, error, layout.headerSize);
    if (!image) {
        ADD_FAILURE() << "the test's image cannot be written: " << error;
        return {};
    }
    return *image;
}

// A file in the test's temporary directory, removed when this goes.
class TempFile {
public:
    explicit TempFile(const Bytes& content = {}) {
        // The process id too: MinGW's mkstemp tries the same names in every
        // process, and a name one test just freed must not go to another.
        std::string pattern = std::string(::testing::TempDir()) + "tavrin-" + std::to_string(getpid()) + "-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        path_ = pattern;
        Write(content);
    }
    ~TempFile() {
        std::error_code ignored;  // a test may have put a FIFO or a folder in its place
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(const Bytes& content) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tavrin::testimage
