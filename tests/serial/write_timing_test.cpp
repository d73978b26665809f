// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "protocol/protocol_settings.h"
#include "serial/write_timing.h"

namespace tavrin {
namespace {

using std::chrono::nanoseconds;

// Checks the two times TimingForWrite gives for a write: how long the bytes take on the wire, from
// the bits of each frame and the baud, and when to give up, from the byte count. Sixteen bytes at
// S115O are 176 bits, which is 1527777.8 ns and rounds up to 1527778.
TEST(TimingForWrite, TransmitTimeCountsEveryBitOfTheFrame) {
    struct Case {
        const char* what;
        std::size_t count;
        LineSetting setting;
        nanoseconds onTheWire;
    };
    const Case cases[] = {
        // 1 start + 8 data + parity + 1 stop = 11 bits
        {"full block", 1033, S115O, nanoseconds(98'637'153)},  // 11363000 / 115200 s, rounded up
        {"test code", 16, S115O, nanoseconds(1'527'778)},
        {"break byte at 100000", 1, S100E, nanoseconds(110'000)},
        {"break byte at 20000", 1, S20O, nanoseconds(550'000)},
        {"null frame", 513, S250O, nanoseconds(22'572'000)},
        // no parity, 2 stop bits: 11 bits as well
        {"entry frame", 513, S250N, nanoseconds(22'572'000)},
        // 140000 without parity has one stop bit: 10 bits
        {"140000 none", 14, {140000, Parity::None}, nanoseconds(1'000'000)},
        {"nothing", 0, S115O, nanoseconds(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(TimingForWrite(c.count, c.setting).onTheWire, c.onTheWire) << c.what;
}

// The limit is 2000 ms plus 50 ms per byte: 1033 bytes give 51650 + 2000 = 53650 ms. The baud
// plays no part in these figures.
TEST(TimingForWrite, GivesUpAfterFiftyMillisecondsPerCharacterAndTwoSeconds) {
    EXPECT_EQ(TimingForWrite(0, S115O).giveUp, std::chrono::milliseconds(2000));
    EXPECT_EQ(TimingForWrite(1033, S115O).giveUp, std::chrono::milliseconds(53650));
    EXPECT_EQ(TimingForWrite(1, S20O).giveUp, std::chrono::milliseconds(2050));
}

}  // namespace
}  // namespace tavrin
