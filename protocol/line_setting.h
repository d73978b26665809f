// SPDX-License-Identifier: MIT
#pragma once
// One line setting of the port: a baud rate and a parity, always 8 data bits.
// The stop bits are not chosen freely: they follow from baud and parity.

#include <cstdint>
#include <string>

namespace tavrin {

enum class Parity { None, Odd, Even };

struct LineSetting {
    std::uint32_t baud = 0;
    Parity parity = Parity::None;

    // 2 stop bits without parity, 1 with odd or even parity; 140000 baud always uses 1.
    int stopBits() const {
        if (baud == 140000) return 1;
        return parity == Parity::None ? 2 : 1;
    }

    // Bits one character occupies on the wire: start, 8 data, parity, stop.
    int bitsPerCharacter() const {
        return 1 + 8 + (parity == Parity::None ? 0 : 1) + stopBits();
    }

    friend bool operator==(const LineSetting&, const LineSetting&) = default;
};

const char* parityName(Parity parity);  // "none", "odd", "even"

}  // namespace tavrin
