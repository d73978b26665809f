/*
 * Opens a path read-only, keeps its descriptor only if fstat shows a regular file, and reads by
 * absolute offset, so calls share no file position.
 */
#include "device/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::device {

std::optional<RegularFile> RegularFile::Open(const std::string& path, std::string& why) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    return RegularFile(fd, std::uint64_t(st.st_size));
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

std::size_t RegularFile::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
    std::size_t done = 0;
    // pread may return less than asked, so each pass resumes at offset + done; a read error ends
    // the loop with a short count, just as end of file does.
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

}  // namespace tavrin::device
