// SPDX-License-Identifier: MIT
#pragma once
// What a line read back after setting it lacks, in words for the person at the
// port ("the port did not take odd parity"). Each system's port compares its
// own line state and reports the differences here.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/line_setting.h"

namespace tavrin {

class LineMismatches {
public:
    // A driver that cannot make the asked-for baud picks the nearest it can;
    // past 3 % the device would not read the bytes.
    void baud(std::uint32_t wanted, std::uint32_t applied);
    void dataBits() { add("the port did not take 8 data bits"); }
    void parity(Parity wanted) { add(std::string("the port did not take ") + ParityWords(wanted)); }
    void stopBits(int wanted) { add(wanted == 2 ? "the port did not take 2 stop bits" : "the port did not take 1 stop bit"); }
    void flowControl(const std::string& kind) { add("the port kept " + kind + " flow control"); }
    void add(std::string difference) { differences_.push_back(std::move(difference)); }

    // All of them joined by "; ", empty when the line is as asked.
    std::string text() const;

private:
    static const char* ParityWords(Parity parity);
    std::vector<std::string> differences_;
};

}  // namespace tavrin
