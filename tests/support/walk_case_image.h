// SPDX-License-Identifier: MIT
#pragma once
// An image file laid out as a block walk case: the boot section (when the
// case has one) and each data section of the case's length, section i at
// 0x08010000 + 0x10000 * i, with bytes that differ from section to section.

#include <cstdint>
#include <string>

#include "image/block_walk_cases.h"
#include "support/test_image.h"

namespace tavrin::testing {

inline TestImageSpec WalkCaseImage(const walkcases::WalkCase& c, std::string product = "PLAIN") {
    TestImageSpec layout;
    layout.product = std::move(product);
    std::size_t first = 0;
    if (c.boot) layout.boot = Pattern(c.lengths[first++], 40);
    for (std::size_t i = first; i < c.lengths.size(); ++i)
        layout.sections.push_back({0x08010000 + 0x10000 * std::uint32_t(i), Pattern(c.lengths[i], std::uint8_t(i * 31 + 2))});
    return layout;
}

}  // namespace tavrin::testing
