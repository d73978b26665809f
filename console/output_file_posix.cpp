// SPDX-License-Identifier: MIT
#include "console/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrin {

// Writes output files so that a reader of the final name never meets a partial one. Create opens a
// hidden temporary file beside the output, callers write through stream(), and commit syncs,
// closes and renames it. The destructor removes whatever commit did not rename. OpenGrowingFile
// instead opens the final name itself and checks the opened descriptor.
std::optional<std::string> OutputRefusal(const std::string& output) {
    struct stat out {};
    if (::lstat(output.c_str(), &out) != 0) return std::nullopt;  // missing, or Create says why it cannot be written
    if (!S_ISREG(out.st_mode)) return output + " exists and is not a regular file; it is not replaced";
    return std::nullopt;
}

std::FILE* OpenGrowingFile(const std::string& path, std::string& error) {
    // Not blocking: a FIFO with no reader fails at once instead of waiting for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno == ELOOP ? path + " exists and is not a regular file; it is not replaced"
                               : "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Checked on the descriptor rather than the path, so what was checked is what gets written
    // even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " exists and is not a regular file; it is not replaced";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Emptied only now, after fstat has shown a regular file; opening with O_TRUNC would have come
    // before that check.
    std::FILE* stream = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!stream) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

std::optional<OutputFile> OutputFile::Create(const std::string& output, std::string& error) {
    // Beside the output, so the rename cannot cross file systems.
    const std::filesystem::path path(output);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // For out/fw.bin this gives out/.fw.bin.tmp-XXXXXX; mkstemp then overwrites the X's in place,
    // so temp holds the real name.
    std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + output + ": " + std::strerror(errno);
        return std::nullopt;
    }
    ::fchmod(fd, 0644);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        error = "cannot write " + output + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    // The move into the optional clears the source's stream and name, so destroying that source
    // does not unlink the new file.
    return OutputFile(stream, std::move(temp), output);
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::commit(std::string& error) {
    // A write that failed earlier (disk full) leaves its mark on the stream.
    const bool synced = !std::ferror(stream_) && std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    // Saved before fclose, which can overwrite errno.
    const int syncError = errno;
    const bool closed = std::fclose(stream_) == 0;
    // fclose ends the stream even when it fails, so the destructor must not close it again.
    stream_ = nullptr;
    if (!synced || !closed) {
        error = "cannot write " + output_ + ": " + std::strerror(synced ? errno : syncError);
        return false;
    }
    if (std::rename(temp_.c_str(), output_.c_str()) != 0) {
        error = "cannot write " + output_ + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only after the rename; on the failure returns above the name stays set and the
    // destructor deletes the file.
    temp_.clear();
    return true;
}

}  // namespace tavrin
