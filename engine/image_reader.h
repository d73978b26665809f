#pragma once
// Reading a few bytes of the image by path, the way every step that sends file
// content does: open, read, close. A read also notices when the file is no
// longer the one the download started with.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

// What tells one version of a file from another. Size and modification time
// alone miss a rewrite in place whose time was put back (cp -p, rsync -t,
// touch -r, unpacking an archive); the change time cannot be set by anyone,
// and device and inode tell a file put in the old one's place.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since the epoch
    std::int64_t changedNs = 0;   // status change time, nanoseconds since the epoch
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> IdentifyFile(const std::string& path);

enum class ImageRead {
    Ok,
    CannotOpen,  // the file cannot be opened now; the step may be retried
    Short,       // fewer bytes than asked: the offset or length runs past the end
    Changed,     // not the file of `expected` any more (or no regular file)
};

// Reads exactly `count` bytes at `offset` into `out`. Never blocks in open: a
// FIFO or device put in the image's place is Changed.
ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected);

}  // namespace tavrin
