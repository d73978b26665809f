// SPDX-License-Identifier: MIT
#include "serial/line_mismatch.h"

namespace tavrin {
namespace {

// Collects differences as phrases in the order reported and joins them into one message; a baud
// rate within this fraction of the request adds none.
constexpr double kBaudTolerance = 0.03;

}  // namespace

void LineMismatches::baud(std::uint32_t wanted, std::uint32_t applied) {
    const double asked = wanted;
    // For 115200 asked, roughly 111744 to 118656 passes.
    if (applied >= asked * (1.0 - kBaudTolerance) && applied <= asked * (1.0 + kBaudTolerance)) return;
    add("the driver cannot set " + std::to_string(wanted) + " baud (it chose " + std::to_string(applied) + ")");
}

const char* LineMismatches::ParityWords(Parity parity) {
    switch (parity) {
        case Parity::Odd: return "odd parity";
        case Parity::Even: return "even parity";
        case Parity::None: break;
    }
    return "no parity";
}

std::string LineMismatches::text() const {
    std::string joined;
    // The separator goes before each phrase but the first, so none trails.
    for (const std::string& difference : differences_) joined += (joined.empty() ? "" : "; ") + difference;
    return joined;
}

}  // namespace tavrin
