// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace tavrin {

// True when the 16 product-type bytes name a model of the family that is
// entered with the break-and-frame sequence.
bool ProductFamily(const std::uint8_t p[16]);

}  // namespace tavrin
