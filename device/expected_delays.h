// SPDX-License-Identifier: MIT
#pragma once
// The delay the device expects before each state's step, counted from the
// end of the previous step's write. The sender takes its delays from its step
// table (protocol/download_steps.h); the virtual device and the tests' wire
// scripts hold it to this list, which is kept apart from that table on
// purpose, so that each checks the other.

#include <chrono>
#include <cstdint>

#include "protocol/download_states.h"

namespace tavrin::device {

constexpr std::chrono::milliseconds DelayBeforeState(std::int32_t s) {
    using std::chrono::milliseconds;
    switch (s) {
        case state::kSignature: return milliseconds(100);
        case state::kIdentify: return milliseconds(1000);
        case state::kSize: return milliseconds(20);
        case state::kStart: return milliseconds(20);
        case state::kFirstBlock: return milliseconds(20000);
        case state::kEntryBreak: return milliseconds(0);
        case state::kEntryFrame: return milliseconds(20);
        case state::kSignatureBlock: return milliseconds(10000);
        case state::kWaitForDevice: return milliseconds(10000);
        case state::kBootErase: return milliseconds(100);
        case state::kBootIdentify: return milliseconds(5000);
        case state::kBootSize: return milliseconds(100);
        case state::kBootBlocks: return milliseconds(100);
        case state::kBootBreak: return milliseconds(1000);
        default: return milliseconds(100);
    }
}

}  // namespace tavrin::device
