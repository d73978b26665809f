// DownloadEngine: the image bytes of the next step, read during the delay
// before it.
#include <optional>

#include "engine/download_engine.h"
#include "image/block_walk.h"
#include "protocol/download_states.h"

namespace tavrin {
namespace {

struct ImageSpan {
    std::uint64_t offset = 0;
    std::size_t count = 0;
};

// The bytes of the file the step of the record's state will send, as the
// sequencer will ask for them. A step that asks for others (or none) simply
// reads for itself.
std::optional<ImageSpan> ImageBytesOfNextStep(const StateRecord& r) {
    const std::int32_t s = r.m_nState;
    if (s == state::kBootIdentify || s == state::kSignature || s == state::kIdentify)
        return ImageSpan{kProductTypeOffset, kProductTypeSize};
    BlockStep step;
    if (s == state::kBootBlocks)
        step = NextBootBlock(r.m_header, r.m_nSentInSection);
    else if (s >= state::kFirstBlock && s < state::kEntryBreak)
        step = NextBlock(r.m_header, {std::uint32_t(r.m_nSection), r.m_nSentInSection});
    else
        return std::nullopt;
    if (step.kind != BlockStepKind::Block) return std::nullopt;
    return ImageSpan{step.fileOffset, step.count};
}

}  // namespace

void DownloadEngine::PrepareStep() {
    prepared_.ready = false;
    const std::optional<ImageSpan> span = ImageBytesOfNextStep(record_);
    if (!span || span->count > prepared_.bytes.size()) return;
    if (ReadImageBytes(record_.m_strImagePath, span->offset, span->count, prepared_.bytes.data(), imageIdentity_) !=
        ImageRead::Ok)
        return;
    prepared_.offset = span->offset;
    prepared_.count = span->count;
    prepared_.ready = true;
}

}  // namespace tavrin
