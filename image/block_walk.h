#pragma once
// The block phase of a download, walked exactly as the sequencer walks the
// section table: the validation of an image and the download plan both count
// blocks with this walk, so they never disagree with what goes on the wire.

#include <cstdint>
#include <optional>

#include "image/image_header.h"

namespace tavrin {

// One step of the block phase: one data block, or the step that sends End.
struct BlockStep {
    bool isEnd = false;
    std::uint32_t section = 0;  // entry index of the block's section
    std::uint32_t sent = 0;     // bytes of that section sent before this block
    std::uint32_t count = 0;    // data bytes in this block (0 for an empty section reached from a finished one)
};

// Walks from the first data section (entry 1 with a boot section, else 0).
// Each step: when the current section is finished, advance one section; when
// that reaches the section count, End; otherwise the next block of at most
// 1024 bytes. A caller must only walk a header whose section count lies in
// 1..14 (2..14 with a boot section); other counts never reach End.
class BlockWalk {
public:
    explicit BlockWalk(const ImageHeader& header);
    BlockStep next();  // after End, keeps answering End

private:
    const ImageHeader& header_;
    std::uint32_t count_;
    std::uint32_t section_;
    std::uint32_t sent_ = 0;
    bool ended_ = false;
};

struct BlockTotals {
    std::uint32_t steps = 0;      // data blocks plus the End step
    std::uint32_t blocks = 0;     // data blocks
    std::uint64_t dataBytes = 0;  // data bytes in all blocks
};

// Totals of the whole walk, or nothing when the section count is out of range
// or the walk takes more than `maxSteps` steps.
std::optional<BlockTotals> CountBlockSteps(const ImageHeader& header, std::uint32_t maxSteps);

// Boot blocks of at most 1024 bytes for a boot section of `bootLength` bytes.
std::uint32_t BootBlockCount(std::uint32_t bootLength);

}  // namespace tavrin
