#pragma once
// A file the program reads an image from, opened only when it is a regular
// file: a FIFO, a terminal or /dev/zero would block the open or never end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::device {

class RegularFile {
public:
    // Nothing, and why in `why`, when `path` cannot be opened or is no regular file.
    static std::optional<RegularFile> Open(const std::string& path, std::string& why);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // As fstat saw it when the file was opened.
    std::uint64_t size() const { return size_; }
    // How many of `count` bytes from `offset` there were: fewer where the file ends.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

private:
    RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

}  // namespace tavrin::device
