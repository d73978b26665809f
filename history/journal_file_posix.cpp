// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/journal_file.h"

namespace tavrin::history {
namespace {

// Appends lines to the journal and hands its whole content over for merging, both under one
// exclusive lock on the open file. Each call opens the path, waits for the lock and then asks
// whether the file still has a name, since a taker may have unlinked it during the wait. In that
// case an appender opens the path again, while a taker has nothing left to do. Descriptor closes
// the file when a call or a retry ends, and that close also gives up the lock.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The lock belongs to the open file description, so two threads of one process that each opened
// the journal exclude each other too. Start and length stay zero, which covers the file however
// far it grows. A signal that breaks the wait only starts it again.
bool waitForLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool regularFile(int fd, std::string& error) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return true;
    error = "not a regular file";
    return false;
}

// Whether the open file is still the journal: one taken meanwhile has no name.
bool stillNamed(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_nlink > 0;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text: if the first call takes 60 of 100 bytes, the
        // next offers the last 40.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file's name is on the disk once its folder is.
void syncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool AppendToJournal(const std::filesystem::path& journal, const std::string& lines, std::string& error) {
    for (;;) {
        const bool existed = access(journal.c_str(), F_OK) == 0;
        Descriptor fd(open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
        if (fd.get() < 0 || !waitForLock(fd.get())) {
            error = std::strerror(errno);
            return false;
        }
        if (!regularFile(fd.get(), error)) return false;
        // Lines written to an unlinked file would vanish with its last descriptor, so the path is
        // opened again, which makes a new journal when none is there.
        if (!stillNamed(fd.get())) continue;
        if (!writeAll(fd.get(), lines) || fsync(fd.get()) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (!existed) syncFolder(journal);
        return true;
    }
}

bool TakeJournal(const std::filesystem::path& journal, const std::function<bool(const std::string&)>& use,
                 std::string& error) {
    Descriptor fd(open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    if (!regularFile(fd.get(), error)) return false;
    if (!waitForLock(fd.get())) {
        error = std::strerror(errno);
        return false;
    }
    if (!stillNamed(fd.get())) return true;  // taken by another meanwhile
    std::string content;
    char buffer[65536];
    for (;;) {
        // The offset is the count of bytes read so far: after one full buffer the next read starts
        // at 65536.
        const ssize_t n = pread(fd.get(), buffer, sizeof buffer, static_cast<off_t>(content.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    // When `use` returns false the journal stays for a later take, and the call still returns
    // true.
    if (use(content)) {
        unlink(journal.c_str());
        syncFolder(journal);
    }
    return true;
}

}  // namespace tavrin::history
