#include "engine/image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin {
namespace {

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

ImageRead ReadImageBytes(const std::string& path, std::uint64_t offset, std::size_t count, std::uint8_t* out,
                         const FileIdentity& expected) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ImageRead::CannotOpen;
    struct stat st {};
    ImageRead result = ImageRead::Ok;
    if (::fstat(fd, &st) != 0 || !(IdentityOf(st) == expected)) {
        result = ImageRead::Changed;
    } else {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done < count) result = ImageRead::Short;
    }
    ::close(fd);
    return result;
}

}  // namespace tavrin
