// SPDX-License-Identifier: MIT
#include "image/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/long_name.h"

namespace tavrin {
namespace {

// Opens a path, keeps it only when the open descriptor proves to be a regular file, and then reads
// it at explicit offsets. The identity is taken once, from that same descriptor, so it describes
// the file really opened even if the path is renamed or replaced later. One RegularFile owns the
// descriptor at a time and its destructor closes it.
std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace

std::optional<RegularFile> RegularFile::Open(const std::string& path, std::string& why, Failure* failure) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the calls that build the message may change errno.
        const int error = errno;
        // The system's "File name too long" says neither which name nor which limit.
        const std::optional<LongName> name =
            error == ENAMETOOLONG ? FirstLongName(path, NameUnits::Bytes, false) : std::nullopt;
        why = std::string("cannot open it: ") + (name ? LongNameReason(*name, NameUnits::Bytes) : std::strerror(error));
        if (failure) *failure = Failure::CannotOpen;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        if (failure) *failure = Failure::NotRegular;
        ::close(fd);
        return std::nullopt;
    }
    return RegularFile(fd, IdentityOf(st));
}

RegularFile::~RegularFile() {
    if (native_ >= 0) ::close(static_cast<int>(native_));
}

RegularFile::RegularFile(RegularFile&& other) noexcept : native_(other.native_), identity_(other.identity_) {
    // The emptied object must not close the descriptor that now belongs to this one.
    other.native_ = -1;
}

std::size_t RegularFile::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count, std::string* error) const {
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, and it may return fewer bytes than
        // asked, hence the loop.
        const ssize_t got = ::pread(static_cast<int>(native_), out + done, count - done, off_t(offset + done));
        // A signal came before any byte was read; the same range is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && error) *error = std::strerror(errno);
        // Zero is the end of the file. Bytes from earlier rounds still count in the result.
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links as open does, so a link gives its target's identity.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentityOf(st);
}

}  // namespace tavrin
