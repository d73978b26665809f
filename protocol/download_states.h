// SPDX-License-Identifier: MIT
#pragma once
// The fixed values of the download state word.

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

}  // namespace tavrin
