// SPDX-License-Identifier: MIT
#include "device/section_assembler.h"

namespace tavrin::device {

void SectionAssembler::add(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
    // The sum is 64-bit: a section at 0xFFFFFFF0 holding 16 bytes ends at 0x100000000, so a block
    // at address 0 starts a new section instead of extending it.
    const bool extendsLast = count > 0 && !sections_.empty() &&
                             std::uint64_t(sections_.back().address) + sections_.back().bytes.size() == address;
    if (!extendsLast) sections_.push_back({address, {}});
    sections_.back().bytes.insert(sections_.back().bytes.end(), data, data + count);
}

}  // namespace tavrin::device
