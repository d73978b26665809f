/*
 * Builds test images in memory and puts them into temporary files. BuildTestImage grows one buffer
 * from header and table to section bytes and seals it last, because length and checksum cover
 * everything from byte 32 on; a later change needs a new seal unless a mismatch is wanted.
 */
#include "engine/support/test_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tavrin::testing {
namespace {

std::uint32_t BitwiseCrc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

}  // namespace

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // Without the last term the bytes would repeat every 256; with seed 1, byte 0 is 1 and byte
    // 256 is 2.
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

std::uint32_t Le32(const Bytes& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[offset + i]) << (8 * i);
    return v;
}

void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = std::uint8_t(value >> (8 * i));
}

void SealTestImage(Bytes& image) {
    PutLe32(image, 0, std::uint32_t(image.size() - 32));
    PutLe32(image, 4, image.size() == 32 ? 0 : BitwiseCrc32(image.data() + 32, image.size() - 32));
}

Bytes BuildTestImage(const TestImageSpec& layout) {
    std::vector<TestSection> entries;
    if (layout.boot) entries.push_back({0xFFFFFFFF, *layout.boot});
    entries.insert(entries.end(), layout.sections.begin(), layout.sections.end());
    // At least the 256 header bytes, so the header copy is the file's.
    Bytes image(std::max<std::size_t>(256, 32 + 16 * entries.size()), 0);
    PutLe32(image, 12, std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < layout.product.size() && i < 16; ++i) image[16 + i] = std::uint8_t(layout.product[i]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The size before the append is the section's offset: with a 256-byte header and 100 bytes
        // in the first section, the second starts at 356.
        PutLe32(image, 32 + 16 * i, std::uint32_t(image.size()));
        PutLe32(image, 32 + 16 * i + 4, entries[i].address);
        PutLe32(image, 32 + 16 * i + 8, std::uint32_t(entries[i].bytes.size()));
        image.insert(image.end(), entries[i].bytes.begin(), entries[i].bytes.end());
    }
    SealTestImage(image);
    return image;
}

TempImageFile::TempImageFile(const Bytes& content) {
    std::string pattern = std::string(::testing::TempDir()) + "tavrin-engine-XXXXXX";
    // mkstemp creates the file and writes its real name over the X's, so path_ is taken
    // afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    path_ = pattern;
    write(content);
}

TempImageFile::~TempImageFile() { std::remove(path_.c_str()); }

void TempImageFile::write(const Bytes& content) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
}

}  // namespace tavrin::testing
