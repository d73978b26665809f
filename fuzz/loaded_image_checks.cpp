// SPDX-License-Identifier: MIT
#include "fuzz/loaded_image_checks.h"

#include "engine/download_plan.h"
#include "protocol/download_states.h"
#include "protocol/packets.h"
#include "fuzz/fuzz_check.h"
#include "image/block_walk.h"

namespace tavrin::fuzz {
namespace {

// A block as the sequencer sends it: inside its section, and any bytes it
// has inside the checksummed payload and with a fingerprint to hold them to.
void checkBlock(const BlockStep& step, const SectionEntry& e, std::uint32_t address, const ImageLoad& load) {
    Check(step.count <= kMaxBlockData);
    Check(std::uint64_t(step.sent) + step.count <= e.length);
    Check(step.count > 0 || e.length == 0);
    Check(step.fileOffset == std::uint64_t(e.fileOffset) + step.sent);
    const std::uint64_t payloadEnd = kFixedHeaderSize + std::uint64_t(load.header.payloadLength());
    Check(step.count == 0 || (step.fileOffset >= kFixedHeaderSize && step.fileOffset + step.count <= payloadEnd));
    Check(payloadEnd <= load.fileSize);
    Check(load.fingerprints && load.fingerprints->of(step.section, step.sent).has_value());
    Check(step.address == address);
    Check(step.next == (BlockCursor{step.section, step.sent + step.count}));
}

}  // namespace

void CheckLoadedImage(const ImageLoad& load, std::size_t fileSize) {
    Check(load.fileSize == fileSize);
    if (load.status != LoadStatus::Loaded) return;

    const ImageHeader& h = load.header;
    if (h.hasBootSection()) {
        const SectionEntry boot = h.section(0);
        std::uint32_t blocks = 0;
        for (BlockStep step = NextBootBlock(h, 0); step.kind == BlockStepKind::Block; step = NextBootBlock(h, step.next.sent)) {
            checkBlock(step, boot, kBootLoadAddress + step.sent, load);
            Check(++blocks <= BootBlockCount(boot.length));
        }
        Check(blocks == BootBlockCount(boot.length));
    }

    // The walk the wire takes: every byte of every data section exactly once,
    // in order, moving on at most one section per step, ending with End.
    std::int32_t steps = 0;
    std::uint64_t bytes = 0;
    BlockCursor at = FirstBlockCursor(h);
    for (;;) {
        const BlockStep step = NextBlock(h, at);
        ++steps;
        Check(steps <= state::kMaxBlockSteps);
        const bool moved = step.section != at.section;
        Check(step.section == at.section + (moved ? 1 : 0));
        if (moved) Check(at.sent == h.section(at.section).length);
        Check(step.kind != BlockStepKind::OffTable);
        if (step.kind == BlockStepKind::End) {
            Check(step.section == h.sectionCount());
            break;
        }
        const SectionEntry e = h.section(step.section);
        Check(step.sent == (moved ? 0 : at.sent));
        checkBlock(step, e, e.address + step.sent, load);
        bytes += step.count;
        at = step.next;
    }
    std::uint64_t sectionBytes = 0;
    for (std::uint32_t i = FirstBlockCursor(h).section; i < h.sectionCount(); ++i) sectionBytes += h.section(i).length;
    Check(bytes == sectionBytes);

    const DownloadPlan plan = PlanDownload(h, load.familyMatch);
    Check(std::int64_t(plan.blockCount) + 1 == steps);
    Check(plan.dataBytes == bytes);
    Check(plan.estimatedSeconds > 41.0);
}

}  // namespace tavrin::fuzz
