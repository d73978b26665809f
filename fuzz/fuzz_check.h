// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>

namespace tavrin::fuzz {

// Stops the run, so libFuzzer keeps the input, when a promise does not hold.
inline void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace tavrin::fuzz
