// SPDX-License-Identifier: MIT
#pragma once
// A file the program reads an image from, opened only when it is a regular
// file: a FIFO, a terminal or /dev/zero would block the open or never end.
// It is read at offsets and closed when this goes; one per platform.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// What tells one file from another: two paths with the same device and inode
// name the same file. (Whether a file's content is still what was checked is
// a matter for its bytes: times and sizes can be kept through a change.)
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    std::int64_t changedNs = 0;   // status change time, nanoseconds since the epoch
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class RegularFile {
public:
    enum class Failure {
        CannotOpen,  // missing, no permission, no descriptor left: may pass
        NotRegular,  // a directory, FIFO, device, ...
    };

    // Nothing, and why in `why` (and `failure`), when `path` cannot be opened
    // or is no regular file. Never waits for a FIFO's writer.
    static std::optional<RegularFile> Open(const std::string& path, std::string& why, Failure* failure = nullptr);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // As the file was when it was opened.
    std::uint64_t size() const { return identity_.size; }
    const FileIdentity& identity() const { return identity_; }
    // How many of `count` bytes from `offset` there were: fewer where the file
    // ends, or where a read failed (then `error`, when given, says why in the
    // system's words; it is left alone at the end of the file).
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count, std::string* error = nullptr) const;

private:
    // A file descriptor on POSIX, a HANDLE on Windows; -1 when there is none.
    using Native = std::intptr_t;
    RegularFile(Native native, const FileIdentity& identity) : native_(native), identity_(identity) {}
    Native native_;
    FileIdentity identity_;
};

// The identity of the regular file at `path` now; nullopt when there is none.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

}  // namespace tavrin
