// SPDX-License-Identifier: MIT
#pragma once
// The block phase of a download as one pure step over the section table. The
// sequencer sends what NextBlock says; validation, the download plan, the
// virtual device's expectation and the fuzzer walk the same function, so none
// of them can disagree with what goes on the wire.

#include <cstdint>
#include <optional>

#include "image/image_header.h"

namespace tavrin {

// Where the block phase stands: the current entry and its bytes sent so far.
struct BlockCursor {
    std::uint32_t section = 0;
    std::uint32_t sent = 0;
    friend bool operator==(const BlockCursor&, const BlockCursor&) = default;
};

enum class BlockStepKind {
    Block,     // one data block goes out
    End,       // the index reached the section count: End goes out
    OffTable,  // the index lies past the 14 entries the header holds
};

// One step of the block phase. `section` is the entry the step lands on: the
// cursor's, or the next one when the cursor's section was finished (at most
// one advance per step; an empty section reached that way gets a 0-count
// block). For End and OffTable only `section` and `next` mean anything.
struct BlockStep {
    BlockStepKind kind = BlockStepKind::End;
    std::uint32_t section = 0;
    std::uint32_t sent = 0;         // bytes of the section sent before this block
    std::uint32_t count = 0;        // at most 1024
    std::uint64_t fileOffset = 0;   // where the block's bytes lie in the file
    std::uint32_t address = 0;      // target address, 32-bit as on the wire
    BlockCursor next;               // the cursor for the following step
};

// The first data section: entry 1 when entry 0 is the boot section, else 0.
BlockCursor FirstBlockCursor(const ImageHeader& header);

// The step after `at`. Only a section count in 1..14 (2..14 with a boot
// section) ever reaches End; a walk of any other header must be bounded by
// its caller.
BlockStep NextBlock(const ImageHeader& header, BlockCursor at);

// The boot path's blocks of entry 0 with `sent` bytes of it out: a block to
// kBootLoadAddress + sent, or End once the section is out (Reset goes then).
BlockStep NextBootBlock(const ImageHeader& header, std::uint32_t sent);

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
