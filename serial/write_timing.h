// SPDX-License-Identifier: MIT
#pragma once
// How long a write of `count` characters may and must take at a setting.

#include <chrono>
#include <cstddef>

#include "protocol/line_setting.h"

namespace tavrin {

struct WriteTiming {
    // The time the characters take on the wire (start, data, parity and stop
    // bits at the baud), rounded up; a write returns no sooner.
    std::chrono::nanoseconds onTheWire;
    // 50 ms per character plus 2000 ms; a write still unfinished then has failed.
    std::chrono::nanoseconds giveUp;
};

WriteTiming TimingForWrite(std::size_t count, const LineSetting& setting);

}  // namespace tavrin
