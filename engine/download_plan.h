// SPDX-License-Identifier: MIT
#pragma once
// What a download of an image will do before it starts: which way into the
// device, how many blocks, and how long it takes, added up from the step
// table the sequencer runs. The progress display asks the same plan for the
// time that is left.

#include <cstdint>

#include "image/image_header.h"
#include "protocol/download_steps.h"

namespace tavrin {

// "boot", "entry", "plain": the path's name in the records' and the
// command line's `sequence` field.
const char* DownloadPathName(DownloadPath path);

struct DownloadPlan {
    DownloadPath path = DownloadPath::Plain;  // the way into the device, as the step table chooses it
    std::uint32_t downloadTotal = 0;   // the Size packet's value
    std::uint32_t blockCount = 0;      // data blocks of the main phase (End not counted)
    std::uint64_t dataBytes = 0;       // data bytes in those blocks
    std::uint32_t bootBlockCount = 0;
    std::uint32_t bootLength = 0;
    double estimatedSeconds = 0;       // every delay, completion included, plus wire time
};

// Plans the download of a header that loaded (LoadStatus::Loaded); for other
// headers the block figures are zero.
DownloadPlan PlanDownload(const ImageHeader& header, bool familyMatch);

// Seconds still to come when the worker is about to wait for `state`'s step,
// with `blocksSent` blocks of the current block run already out (boot blocks
// in the boot-block state, data blocks in the block phase; ignored elsewhere). 0 once
// the download has finished or for states a download never takes.
double SecondsRemaining(const DownloadPlan& plan, std::int32_t state, std::uint32_t blocksSent);

}  // namespace tavrin
