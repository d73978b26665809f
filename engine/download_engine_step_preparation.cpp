// SPDX-License-Identifier: MIT
// DownloadEngine: the image bytes of the next step, read during the delay
// before it.
#include <optional>

#include "engine/download_engine.h"
#include "image/block_walk.h"
#include "protocol/download_states.h"

namespace tavrin {
namespace {

// The bytes of the file the step of the record's state will send, as the
// sequencer will ask for them. A step that asks for others (or none) simply
// reads for itself.
std::optional<CheckedSpan> ImageBytesOfNextStep(const StateRecord& r, const BlockFingerprints& fingerprints) {
    const std::int32_t s = r.m_nState;
    if (s == state::kBootIdentify || s == state::kSignature || s == state::kIdentify) return ProductSpan(r.m_header);
    BlockStep step;
    if (s == state::kBootBlocks)
        step = NextBootBlock(r.m_header, r.m_nSentInSection);
    else if (s >= state::kFirstBlock && s < state::kEntryBreak)
        step = NextBlock(r.m_header, {std::uint32_t(r.m_nSection), r.m_nSentInSection});
    else
        return std::nullopt;
    if (step.kind != BlockStepKind::Block) return std::nullopt;
    return BlockSpan(step, fingerprints);
}

}  // namespace

void DownloadEngine::PrepareStep() {
    prepared_.ready = false;
    if (!fingerprints_) return;
    const std::optional<CheckedSpan> span = ImageBytesOfNextStep(record_, *fingerprints_);
    if (!span || span->count > prepared_.bytes.size()) return;
    // Held to the fingerprint now, as the step itself would hold them: bytes
    // that differ are never kept, and the step's own read then ends it.
    if (ReadImageBytes(record_.m_strImagePath, *span, prepared_.bytes.data()) != ImageRead::Ok) return;
    prepared_.span = *span;
    prepared_.ready = true;
}

}  // namespace tavrin
