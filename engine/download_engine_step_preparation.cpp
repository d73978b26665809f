// SPDX-License-Identifier: MIT
// DownloadEngine: the image bytes of the next step, read during the delay
// before it.
#include <optional>

#include "engine/download_engine.h"
#include "engine/step_image_bytes.h"
#include "protocol/download_steps.h"

namespace tavrin {

void DownloadEngine::PrepareStep() {
    prepared_.ready = false;
    if (!fingerprints_) return;
    const StepRow* row = FindStep(stateRecord_.m_nState);
    if (!row) return;
    // The bytes the sequencer will ask for; a step that asks for others (or
    // none) simply reads for itself.
    const std::optional<CheckedSpan> span = ImageBytesOfStep(*row, stateRecord_, fingerprints_.get());
    if (!span || span->count > prepared_.bytes.size()) return;
    // Held to the fingerprint now, as the step itself would hold them: bytes
    // that differ are never kept, and the step's own read then ends it.
    if (ReadImageBytes(stateRecord_.m_strImagePath, *span, prepared_.bytes.data()) != ImageRead::Ok) return;
    prepared_.span = *span;
    prepared_.ready = true;
}

}  // namespace tavrin
