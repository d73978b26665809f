// SPDX-License-Identifier: MIT
#pragma once
// Which bytes of the image the step of the record's state reads, by the step
// table: the sequencer sends them and the step preparation reads them ahead,
// both through these functions, so the two cannot disagree.

#include <optional>

#include "engine/download_engine_image_reader.h"
#include "engine/state_record.h"
#include "image/block_fingerprints.h"
#include "image/block_walk.h"
#include "protocol/download_steps.h"

namespace tavrin {

// The next step of a block run that reads `reads` (BootBlocks or DataBlocks),
// from where the record stands.
BlockStep NextBlockOf(const StateRecord& r, StepReads reads);

// The bytes the step of `row` reads with the record where it stands; nothing
// when it reads none, sends no block, or there are no fingerprints for the
// block (none at all: null).
std::optional<CheckedSpan> ImageBytesOfStep(const StepRow& row, const StateRecord& r,
                                            const BlockFingerprints* fingerprints);

}  // namespace tavrin
