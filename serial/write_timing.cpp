// SPDX-License-Identifier: MIT
#include "serial/write_timing.h"

namespace tavrin {

// Bounds a write's duration from its length; at zero baud the wire time stays 0.
WriteTiming TimingForWrite(std::size_t count, const LineSetting& setting) {
    using std::chrono::nanoseconds;
    WriteTiming timing{nanoseconds(0), std::chrono::milliseconds(50) * count + std::chrono::milliseconds(2000)};
    if (setting.baud != 0) {
        const auto bits = static_cast<unsigned long long>(count) * static_cast<unsigned>(setting.bitsPerCharacter());
        // Adding baud - 1 rounds up: 11 bits at 115200 give 95487 ns, not 95486.
        timing.onTheWire = nanoseconds((bits * 1'000'000'000ULL + setting.baud - 1) / setting.baud);
    }
    return timing;
}

}  // namespace tavrin
