#pragma once
// Reading a few bytes of the image by path, the way every step that sends file
// content does: open, read, close. A read also notices when the file is no
// longer the one the download started with.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// What tells one version of a file from another.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> IdentifyFile(const std::string& path);

enum class ImageRead {
    Ok,
    CannotOpen,  // the file cannot be opened now; the step may be retried
    Short,       // fewer bytes than asked: the offset or length runs past the end
    Changed,     // size or modification time differ from `expected`
};

// Reads exactly `count` bytes at `offset` into `out`.
ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected);

}  // namespace tavrin
