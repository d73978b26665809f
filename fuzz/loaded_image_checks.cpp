#include "fuzz/loaded_image_checks.h"

#include "engine/download_plan.h"
#include "protocol/download_states.h"
#include "fuzz/fuzz_check.h"
#include "image/block_walk.h"

namespace tavrin::fuzz {

void CheckLoadedImage(const ImageLoad& load, std::size_t fileSize) {
    Check(load.fileSize == fileSize);
    if (load.status != LoadStatus::Loaded) return;

    const ImageHeader& h = load.header;
    if (h.hasBootSection()) {
        const SectionEntry boot = h.section(0);
        Check(std::uint64_t(boot.fileOffset) + boot.length <= fileSize);
    }
    BlockWalk walk(h);
    std::int32_t steps = 0;
    for (;;) {
        const BlockStep step = walk.next();
        ++steps;
        Check(steps <= state::kMaxBlockSteps);
        if (step.isEnd) break;
        const SectionEntry e = h.section(step.section);
        Check(std::uint64_t(e.fileOffset) + step.sent + step.count <= fileSize);
    }
    const DownloadPlan plan = PlanDownload(h, load.familyMatch);
    Check(std::int64_t(plan.blockCount) + 1 == steps);
    Check(plan.estimatedSeconds > 41.0);
}

}  // namespace tavrin::fuzz
