// SPDX-License-Identifier: MIT
#include "engine/step_image_bytes.h"

namespace tavrin {

// The section index and the offset are two separate atomic loads, so they match only while no
// other thread moves the record on.
BlockStep NextBlockOf(const StateRecord& r, StepReads reads) {
    if (reads == StepReads::BootBlocks) return NextBootBlock(r.m_header, r.m_nSentInSection);
    // A negative section index reads as one past the table, which ends the download.
    return NextBlock(r.m_header, {std::uint32_t(r.m_nSection.load()), r.m_nSentInSection});
}

// The product type needs no fingerprints and is answered at once; block rows leave the switch and
// need both a real block step and a fingerprint table.
std::optional<CheckedSpan> ImageBytesOfStep(const StepRow& row, const StateRecord& r,
                                            const BlockFingerprints* fingerprints) {
    switch (row.reads) {
        case StepReads::Nothing: return std::nullopt;
        case StepReads::ProductType: return ProductSpan(r.m_header);
        case StepReads::BootBlocks:
        case StepReads::DataBlocks: break;
    }
    const BlockStep step = NextBlockOf(r, row.reads);
    if (step.kind != BlockStepKind::Block || !fingerprints) return std::nullopt;
    return BlockSpan(step, *fingerprints);
}

}  // namespace tavrin
