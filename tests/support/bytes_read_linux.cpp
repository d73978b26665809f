// SPDX-License-Identifier: MIT
#include <fstream>
#include <string>

#include "support/bytes_read.h"

namespace tavrin::testimage {

// read(2) and its kin, as the kernel counts them.
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

}  // namespace tavrin::testimage
