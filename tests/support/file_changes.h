// SPDX-License-Identifier: MIT
#pragma once
// Changes to a file that a download must notice, made the way users make
// them: bytes rewritten in place, a modification time put back (cp -p,
// rsync -t, touch -r), something that is no regular file in its place.

#include <cstdint>
#include <string>

namespace tavrin::testimage {

// Nanoseconds since the epoch, as precise as the file system keeps them.
std::int64_t ModificationTimeNs(const std::string& path);
bool SetModificationTimeNs(const std::string& path, std::int64_t ns);

// Overwrites `bytes` at `offset` without truncating the file.
bool RewriteInPlace(const std::string& path, std::uint64_t offset, const std::string& bytes);

// Puts something at `path` (which must not exist) that a reader must not
// take for an image and must not wait on: a FIFO nobody writes to on POSIX;
// a folder on Windows, which has no FIFOs among its files.
bool MakeNonRegularFile(const std::string& path);

}  // namespace tavrin::testimage
