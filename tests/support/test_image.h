// SPDX-License-Identifier: MIT
#pragma once
// Image files for the engine's tests: the image tests' builder, with the
// header padded to 256 bytes so the engine's header copy is the file's own.

#include <cstdint>
#include <string>
#include <vector>

#include "support/image_builder.h"

namespace tavrin::testing {

using Bytes = testimage::Bytes;
using TestSection = testimage::Section;
using TestImageSpec = testimage::ImageSpec;

// `n` bytes that differ from their neighbours, so a wrong offset shows.
Bytes Pattern(std::size_t n, std::uint8_t seed = 1);
Bytes BuildTestImage(const TestImageSpec& layout);
inline std::uint32_t Le32(const Bytes& bytes, std::size_t offset) { return testimage::Get32(bytes, offset); }
inline void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) { testimage::Put32(bytes, offset, value); }
// Sets payload length and CRC-32 over everything after the 32 fixed bytes.
inline void SealTestImage(Bytes& image) { testimage::Seal(image); }

// A file in the test's temporary directory, removed when this goes.
class TempImageFile {
public:
    explicit TempImageFile(const Bytes& content) : file_(content) {}
    void write(const Bytes& content) const { file_.Write(content); }
    const std::string& path() const { return file_.path(); }

private:
    testimage::TempFile file_;
};

}  // namespace tavrin::testing
