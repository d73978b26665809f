// SPDX-License-Identifier: MIT
#include "protocol/line_setting.h"

namespace tavrin {

// Gives fixed text that the caller must not free; anything but Odd or Even reads "none".
const char* parityName(Parity parity) {
    switch (parity) {
        case Parity::Odd: return "odd";
        case Parity::Even: return "even";
        case Parity::None: break;
    }
    return "none";
}

}  // namespace tavrin
