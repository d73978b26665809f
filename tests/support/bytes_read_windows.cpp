// SPDX-License-Identifier: MIT
#include <windows.h>

#include "support/bytes_read.h"

namespace tavrin::testimage {

// Asks Windows for this process's I/O counters and returns the bytes read, 0 on failure.
std::uint64_t BytesReadSoFar() {
    IO_COUNTERS counters{};
    if (!::GetProcessIoCounters(::GetCurrentProcess(), &counters)) return 0;
    return counters.ReadTransferCount;
}

}  // namespace tavrin::testimage
