// SPDX-License-Identifier: MIT
#pragma once
// Puts data blocks back together into sections by address: a block that
// starts where the last section ends extends it; any other block, and every
// block without data (an empty section), starts a new one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrin::device {

struct ReceivedSection {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const ReceivedSection&, const ReceivedSection&) = default;
};

class SectionAssembler {
public:
    void add(std::uint32_t address, const std::uint8_t* data, std::size_t count);
    const std::vector<ReceivedSection>& sections() const { return sections_; }

private:
    std::vector<ReceivedSection> sections_;
};

}  // namespace tavrin::device
