#pragma once
// Image files for the engine's tests, built byte by byte: header, section
// table (boot entry first), section bytes, payload length and CRC-32.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {

using Bytes = std::vector<std::uint8_t>;

struct TestSection {
    std::uint32_t address = 0;
    Bytes bytes;
};

struct TestImageSpec {
    std::string product = "PLAIN";  // the 16 product bytes, zero-padded
    std::optional<Bytes> boot;      // entry 0 with target 0xFFFFFFFF
    std::vector<TestSection> sections;
};

// `n` bytes that differ from their neighbours, so a wrong offset shows.
Bytes Pattern(std::size_t n, std::uint8_t seed = 1);
Bytes BuildTestImage(const TestImageSpec& layout);
std::uint32_t Le32(const Bytes& bytes, std::size_t offset);
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);
// Sets payload length and CRC-32 over everything after the 32 fixed bytes.
void SealTestImage(Bytes& image);

// A file in the test's temporary directory, removed when this goes.
class TempImageFile {
public:
    explicit TempImageFile(const Bytes& content);
    ~TempImageFile();
    TempImageFile(const TempImageFile&) = delete;
    TempImageFile& operator=(const TempImageFile&) = delete;

    void write(const Bytes& content) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace tavrin::testing
