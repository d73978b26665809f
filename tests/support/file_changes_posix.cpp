// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>

#include "support/file_changes.h"

namespace tavrin::testimage {

// Reads and sets modification times in nanoseconds since the epoch; a path that stat cannot
// examine yields 0.
std::int64_t ModificationTimeNs(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool SetModificationTimeNs(const std::string& path, std::int64_t ns) {
    // The first entry is the access time, which UTIME_OMIT leaves alone; 1'500'000'000 ns splits
    // into 1 s and 500'000'000 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool MakeNonRegularFile(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace tavrin::testimage
