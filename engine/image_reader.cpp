/*
 * Takes a file's identity from its stat data and reads a span of the file only while that identity
 * still holds. The value IdentifyFile returns is what ReadImageBytes compares against; both build
 * it through IdentityOf, so equal files give equal fields. Each read opens and closes its own
 * descriptor, so nothing is kept between calls.
 */
#include "engine/image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin {
namespace {

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentityOf(st);
}

ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ImageRead::CannotOpen;
    struct stat st {};
    ImageRead result = ImageRead::Ok;
    // Checked on the open descriptor, not the path, so the file compared is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(IdentityOf(st) == expected)) {
        result = ImageRead::Changed;
    } else {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // Zero is end of file; a read error also ends as Short, with out perhaps partly
            // filled.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < count) result = ImageRead::Short;
    }
    ::close(fd);
    return result;
}

}  // namespace tavrin
