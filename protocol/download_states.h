// SPDX-License-Identifier: MIT
#pragma once
// The fixed values of the download state word, and the delays before each
// state's step as the receiving side counts them.

#include <chrono>
#include <cstdint>

namespace tavrin {

namespace state {
inline constexpr std::int32_t kSignature = 0;        // switch to S115O, signature and product
inline constexpr std::int32_t kIdentify = 1;
inline constexpr std::int32_t kSize = 2;
inline constexpr std::int32_t kStart = 3;
inline constexpr std::int32_t kFirstBlock = 4;       // block phase: one step per data packet, counting up
inline constexpr std::int32_t kEntryBreak = 50000;
inline constexpr std::int32_t kEntryFrame = 50001;
inline constexpr std::int32_t kSignatureBlock = 50002;
inline constexpr std::int32_t kWaitForDevice = 60000;  // End sent
inline constexpr std::int32_t kFinished = 60001;
inline constexpr std::int32_t kTestCode = 62000;
inline constexpr std::int32_t kBootErase = 80000;
inline constexpr std::int32_t kBootIdentify = 80001;
inline constexpr std::int32_t kBootSize = 80002;
inline constexpr std::int32_t kBootBlocks = 80003;
inline constexpr std::int32_t kBootBreak = 80004;
inline constexpr std::int32_t kBootNullFrame = 80005;
inline constexpr std::int32_t kBootBackTo20k = 80006;
// Block steps (data blocks plus the End step) the state word can count before
// it would reach kEntryBreak.
inline constexpr std::int32_t kMaxBlockSteps = kEntryBreak - kFirstBlock;  // 49,996
}  // namespace state

// How long a step that cannot open the image is retried before the download
// ends with a file error.
inline constexpr std::chrono::seconds kImageRetryLimit{5};

// The delay a receiver expects before the step of `state`, counted from the
// end of the previous step's write. The sender takes its delays from its step
// table (download_steps.h); the virtual device and the tests' wire scripts
// hold it to this list, which is kept apart from that table on purpose.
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

}  // namespace tavrin
