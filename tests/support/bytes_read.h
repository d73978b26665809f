#pragma once
// How many bytes this process has read through read(2) and its kin so far:
// lets a test tell that a file was left unread without timing anything.

#include <cstdint>
#include <fstream>
#include <string>

namespace tavrin::testimage {

inline std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// A file that size ends in a hole: no disk and no page of memory until read.
inline constexpr std::uint64_t kSparseFileSize = std::uint64_t(2) << 30;  // 2 GiB

}  // namespace tavrin::testimage
