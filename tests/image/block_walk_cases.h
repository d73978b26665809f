// SPDX-License-Identifier: MIT
#pragma once
// Walks of the section table, run twice: through NextBlock (image tests) and
// through a whole download in the engine (engine tests), so the step function
// and what goes on the wire answer to the same table.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tavrin::walkcases {

struct WalkBlock {
    std::uint32_t section, sent, count;
    friend bool operator==(const WalkBlock&, const WalkBlock&) = default;
};

struct WalkCase {
    const char* name;
    bool boot;                            // entry 0 is the boot section
    std::vector<std::uint32_t> lengths;   // every entry's length, the boot entry included
    std::vector<WalkBlock> blocks;        // the data blocks; End follows the last
    std::vector<std::string> statuses;    // the sequencer's "Downloading..." text of each step, End's included
};
inline void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

inline const std::vector<WalkCase>& WalkCases() {
    static const std::vector<WalkCase> cases = {
        {"OneByte", false, {1}, {{0, 0, 1}}, {"1/1", "1/1"}},
        // End goes out in the step that finds the last section done.
        {"EndRightAfterLastBlock", false, {2}, {{0, 0, 2}}, {"1/1", "1/1"}},
        // No packet for an empty first section: the first step moves on.
        {"EmptyFirstSection", false, {0, 5}, {{1, 0, 5}}, {"1/2", "2/2"}},
        {"OnlyAnEmptySection", false, {0}, {}, {"1/1"}},
        // A full block, then the move to the next section at the next step.
        {"FullBlockThenAdvance", false, {1024, 3}, {{0, 0, 1024}, {1, 0, 3}}, {"1/2", "1/2", "2/2"}},
        {"ExactlyOneBlock", false, {1024, 1}, {{0, 0, 1024}, {1, 0, 1}}, {"1/2", "1/2", "2/2"}},
        // An empty section reached from a finished one gets a 0-count block.
        {"EmptySectionAfterFinishedOne", false, {5, 0, 2}, {{0, 0, 5}, {1, 0, 0}, {2, 0, 2}},
         {"1/3", "1/3", "2/3", "3/3"}},
        {"EmptySectionAfterShortOne", false, {3, 0, 2}, {{0, 0, 3}, {1, 0, 0}, {2, 0, 2}},
         {"1/3", "1/3", "2/3", "3/3"}},
        // The second empty section is reached by advancing, so it gets the block.
        {"TwoEmptySections", false, {0, 0}, {{1, 0, 0}}, {"1/2", "2/2"}},
        {"BlockBoundaries", false, {2049}, {{0, 0, 1024}, {0, 1024, 1024}, {0, 2048, 1}},
         {"1/1", "1/1", "1/1", "1/1"}},
        // The boot entry is never sent as data; sections count from 1.
        {"BootEntryIsNeverData", true, {3000, 2}, {{1, 0, 2}}, {"1/1", "1/1"}},
        {"BootEntryNotSentAsData", true, {10, 4, 1024}, {{1, 0, 4}, {2, 0, 1024}}, {"1/2", "1/2", "2/2"}},
        {"BootThenEmptyFirstDataSection", true, {10, 0, 4}, {{2, 0, 4}}, {"1/2", "2/2"}},
    };
    return cases;
}

}  // namespace tavrin::walkcases
