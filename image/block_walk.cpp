// SPDX-License-Identifier: MIT
#include "image/block_walk.h"

#include <algorithm>

#include "protocol/packets.h"

namespace tavrin {
namespace {

// Walks the section table one block at a time without keeping state: each step carries the cursor
// for the next. NextBlock covers the data sections and NextBootBlock entry 0, both cutting blocks
// through blockOf. CountBlockSteps drives NextBlock to its end to total a download.
constexpr auto kBlockBytes = std::uint32_t(kMaxBlockData);

bool sectionCountWalkable(const ImageHeader& header) {
    const std::uint32_t count = header.sectionCount();
    const std::uint32_t least = header.hasBootSection() ? 2 : 1;
    return count >= least && count <= kMaxSections;
}

BlockStep blockOf(const SectionEntry& entry, std::uint32_t section, std::uint32_t sent, std::uint32_t address) {
    // Needs sent <= entry.length, or the unsigned subtraction wraps. Length 2500 with 2048 sent
    // leaves a last block of 452.
    const std::uint32_t count = std::min(kBlockBytes, entry.length - sent);
    return {BlockStepKind::Block, section, sent, count, std::uint64_t(entry.fileOffset) + sent, address,
            {section, sent + count}};
}

BlockStep stop(BlockStepKind kind, std::uint32_t section) { return {kind, section, 0, 0, 0, 0, {section, 0}}; }

}  // namespace

BlockCursor FirstBlockCursor(const ImageHeader& header) { return {header.hasBootSection() ? 1u : 0u, 0}; }

BlockStep NextBlock(const ImageHeader& header, BlockCursor at) {
    // The header is the file's: an index past the table is never read.
    if (at.section >= kMaxSections) return {BlockStepKind::OffTable, at.section, 0, 0, 0, 0, at};
    std::uint32_t section = at.section;
    std::uint32_t sent = at.sent;
    SectionEntry entry = header.section(section);
    if (sent == entry.length) {
        // Advances once only, so an empty section entered here yields a 0-count block, and the
        // next step moves past it. An empty section the walk starts on is skipped without one.
        ++section;
        sent = 0;
        // Tested before the table limit, so a full table of 14 ends properly at index 14.
        if (section == header.sectionCount()) return stop(BlockStepKind::End, section);
        if (section >= kMaxSections) return stop(BlockStepKind::OffTable, section);
        entry = header.section(section);
    }
    return blockOf(entry, section, sent, entry.address + sent);
}

BlockStep NextBootBlock(const ImageHeader& header, std::uint32_t sent) {
    const SectionEntry boot = header.section(0);
    if (sent == boot.length) return stop(BlockStepKind::End, 0);
    return blockOf(boot, 0, sent, kBootLoadAddress + sent);
}

std::optional<BlockTotals> CountBlockSteps(const ImageHeader& header, std::uint32_t maxSteps) {
    if (!sectionCountWalkable(header)) return std::nullopt;
    BlockTotals totals;
    // The End step counts too: three blocks need maxSteps of at least 4.
    for (BlockCursor at = FirstBlockCursor(header); totals.steps < maxSteps;) {
        const BlockStep step = NextBlock(header, at);
        ++totals.steps;
        if (step.kind == BlockStepKind::End) return totals;
        if (step.kind == BlockStepKind::OffTable) return std::nullopt;
        ++totals.blocks;
        totals.dataBytes += step.count;
        at = step.next;
    }
    return std::nullopt;
}

std::uint32_t BootBlockCount(std::uint32_t bootLength) {
    // Rounds up without adding first, which could overflow near 4 GiB; 2500 bytes make 3 blocks.
    return bootLength / kBlockBytes + (bootLength % kBlockBytes != 0 ? 1 : 0);
}

}  // namespace tavrin
