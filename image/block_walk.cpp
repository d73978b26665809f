#include "image/block_walk.h"

#include <algorithm>

namespace tavrin {
namespace {

constexpr std::uint32_t kBlockBytes = 1024;

bool sectionCountWalkable(const ImageHeader& header) {
    const std::uint32_t count = header.sectionCount();
    const std::uint32_t least = header.hasBootSection() ? 2 : 1;
    return count >= least && count <= kMaxSections;
}

}  // namespace

BlockWalk::BlockWalk(const ImageHeader& header)
    : header_(header), count_(header.sectionCount()), section_(header.hasBootSection() ? 1 : 0) {}

BlockStep BlockWalk::next() {
    if (ended_ || section_ >= kMaxSections) {
        // Past the table the sequencer would read entries that do not exist;
        // the walk stops there instead.
        ended_ = true;
        return {true, section_, 0, 0};
    }
    SectionEntry entry = header_.section(section_);
    if (sent_ == entry.length) {
        ++section_;
        sent_ = 0;
        if (section_ == count_ || section_ >= kMaxSections) {
            ended_ = true;
            return {true, section_, 0, 0};
        }
        entry = header_.section(section_);
    }
    const std::uint32_t count = std::min(kBlockBytes, entry.length - sent_);
    BlockStep step{false, section_, sent_, count};
    sent_ += count;
    return step;
}

std::optional<BlockTotals> CountBlockSteps(const ImageHeader& header, std::uint32_t maxSteps) {
    if (!sectionCountWalkable(header)) return std::nullopt;
    BlockWalk walk(header);
    BlockTotals totals;
    while (totals.steps < maxSteps) {
        const BlockStep step = walk.next();
        ++totals.steps;
        if (step.isEnd) return totals;
        ++totals.blocks;
        totals.dataBytes += step.count;
    }
    return std::nullopt;
}

std::uint32_t BootBlockCount(std::uint32_t bootLength) {
    return bootLength / kBlockBytes + (bootLength % kBlockBytes != 0 ? 1 : 0);
}

}  // namespace tavrin
