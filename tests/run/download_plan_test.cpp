// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "engine/download_plan.h"
#include "run/time_left.h"
#include "image/block_walk_cases.h"
#include "protocol/download_states.h"
#include "protocol/packets.h"
#include "protocol/protocol_settings.h"
#include "support/engine_rig.h"
#include "support/walk_case_image.h"

namespace tavrin {
namespace {

// A header with the given section lengths (entry 0 the boot section when
// `boot`) and payload length `l`; offsets do not matter to the plan.
ImageHeader headerWith(std::uint32_t l, const std::vector<std::uint32_t>& lengths, bool boot = false) {
    ImageHeader h;
    writeLe32(&h.bytes[0], l);
    writeLe32(&h.bytes[12], std::uint32_t(lengths.size()));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        writeLe32(&h.bytes[32 + 16 * i + 4], (boot && i == 0) ? kBootMarker : 0x2000u);
        writeLe32(&h.bytes[32 + 16 * i + 8], lengths[i]);
    }
    return h;
}

// Seconds for `bytes` characters of 11 bits at `baud`.
double wire(double bytes, double baud) { return bytes * 11 / baud; }

// Main phase with one block of 1 byte, by hand: delays 0 [0.1], 50002 [10],
// 1 [1], 2 [0.02], 3 [0.02], 4 [20], End at 5 [0.1], 60000 [10], 60001 [0.1];
// packets 21 + 100 + 19 + 7 + 5 + (1 + 9) + 3 bytes at 115200.
const double kMainOneByte = 41.34 + wire(165, 115200);

TEST(DownloadPlan, EachPathByHand) {
    const DownloadPlan plain = PlanDownload(headerWith(17, {1}), false);
    EXPECT_EQ(plain.path, DownloadPath::Plain);
    EXPECT_EQ(plain.downloadTotal, 17u);
    EXPECT_EQ(plain.blockCount, 1u);
    EXPECT_EQ(plain.bootBlockCount, 0u);
    EXPECT_NEAR(plain.estimatedSeconds, kMainOneByte, 1e-9);

    // Break at S100E [0], entry frame at S250N [0.02].
    const DownloadPlan entry = PlanDownload(headerWith(17, {1}), true);
    EXPECT_EQ(entry.path, DownloadPath::Entry);
    EXPECT_NEAR(entry.estimatedSeconds, kMainOneByte + 0.02 + wire(1, 100000) + wire(513, 250000), 1e-9);

    // Boot of 1500 bytes (blocks of 1024 and 476): 80000 [0.1] erase 8,
    // 80001 [5] 19, 80002 [0.1] 7, 80003 [0.1] x3: 1033, 485, reset 5,
    // 80004 [1] break at S20O, 80005 [0.1] null frame, 80006 [0.1] break at
    // S20O, 50001 [0.02] entry frame. The family flag does not matter.
    const DownloadPlan boot = PlanDownload(headerWith(1533, {1500, 1}, true), true);
    EXPECT_EQ(boot.path, DownloadPath::Boot);
    EXPECT_EQ(boot.downloadTotal, 33u);
    EXPECT_EQ(boot.blockCount, 1u);
    EXPECT_EQ(boot.bootBlockCount, 2u);
    const double bootPath = 6.72 + wire(8 + 19 + 7 + 1033 + 485 + 5, 115200) + wire(2, 20000) + wire(1026, 250000);
    EXPECT_NEAR(boot.estimatedSeconds, kMainOneByte + bootPath, 1e-9);
}

TEST(DownloadPlan, BlockPhaseCountsFullBlocksEmptySectionsAndEnd) {
    // 2049 bytes: 1024, 1024, 1; then a zero block for the empty section; then 3.
    const DownloadPlan plan = PlanDownload(headerWith(2100, {2049, 0, 3}), false);
    EXPECT_EQ(plan.blockCount, 5u);
    const double mainWithoutBlocks = 41.34 - 0.1 + wire(155, 115200);  // kMainOneByte less its one block and delay
    const double blocks = 4 * 0.1 + wire(2052 + 5 * 9, 115200);
    EXPECT_NEAR(plan.estimatedSeconds, mainWithoutBlocks + 0.1 + blocks, 1e-9);
}

TEST(DownloadPlan, SecondsRemaining) {
    const DownloadPlan plan = PlanDownload(headerWith(1533, {1500, 1}, true), false);
    EXPECT_NEAR(SecondsRemaining(plan, state::kBootErase, 0), plan.estimatedSeconds, 1e-9);
    EXPECT_NEAR(SecondsRemaining(plan, state::kFinished, 0), 0.1, 1e-9);
    EXPECT_NEAR(SecondsRemaining(plan, state::kWaitForDevice, 0), 10.1, 1e-9);
    // About to send End: its delay, 3 bytes, then the wait for the device and completion.
    EXPECT_NEAR(SecondsRemaining(plan, state::kFirstBlock + 1, 1), 0.1 + wire(3, 115200) + 10.1, 1e-9);
    // Both boot blocks out: Reset, then the rest of the boot path and the main phase.
    EXPECT_NEAR(SecondsRemaining(plan, state::kBootBlocks, 2),
                0.1 + wire(5, 115200) + 1.22 + wire(2, 20000) + wire(1026, 250000) + kMainOneByte, 1e-9);
    EXPECT_EQ(SecondsRemaining(plan, state::kTestCode, 0), 0);
    EXPECT_EQ(SecondsRemaining(plan, state::kEntryBreak, 0), 0) << "the boot path runs 50000 inside 80006";

    // Time only goes down as the download moves on.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> order = {
        {80000, 0}, {80001, 0}, {80002, 0}, {80003, 0}, {80003, 1}, {80003, 2}, {80004, 0}, {80005, 0},
        {80006, 0}, {50001, 0}, {0, 0}, {50002, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {60000, 0}, {60001, 0}};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(SecondsRemaining(plan, order[i].first, order[i].second),
                  SecondsRemaining(plan, order[i - 1].first, order[i - 1].second))
            << "state " << order[i].first;
}


// The plan against a whole download in virtual time, on every path and the
// block walk's shapes of section table: the time left at the worker's waits
// is the time the download then really took, and the counts are the packets
// that went out. The plan adds up the step table and the sequencer
// runs it; this holds only while both read the one table alike.
struct RunCase {
    walkcases::WalkCase walk;
    DownloadPath path;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.walk.name << "/" << DownloadPathName(c.path); }

std::vector<RunCase> RunCases() {
    std::vector<RunCase> cases;
    for (const auto& walk : walkcases::WalkCases()) {
        if (walk.boot) {
            cases.push_back({walk, DownloadPath::Boot});
        } else {
            cases.push_back({walk, DownloadPath::Plain});
            cases.push_back({walk, DownloadPath::Entry});
        }
    }
    return cases;
}

struct Wait {
    std::int32_t state;
    Clock::TimePoint since;
    double plannedSeconds;
};

struct SentBlocks {
    std::uint32_t boot = 0, bootBytes = 0, data = 0;
    std::uint64_t dataBytes = 0;
};

SentBlocks BlocksIn(const std::vector<testing::WireWrite>& writes) {
    SentBlocks sent;
    for (const auto& w : writes) {
        if (w.bytes.size() < 9 || (w.bytes[0] != kOpBootBlock && w.bytes[0] != kOpDataBlock)) continue;
        const std::uint32_t count = w.bytes[5] | w.bytes[6] << 8;
        if (w.bytes[0] == kOpBootBlock) {
            ++sent.boot;
            sent.bootBytes += count;
        } else {
            ++sent.data;
            sent.dataBytes += count;
        }
    }
    return sent;
}

DownloadPath PathOf(const std::vector<testing::WireWrite>& writes) {
    if (testing::Text(writes.front().bytes) == "ERASEALL") return DownloadPath::Boot;
    return writes.front().setting == S100E ? DownloadPath::Entry : DownloadPath::Plain;
}

class PlanAgainstRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PlanAgainstRun, TimeLeftAndCountsAreWhatTheDownloadDid) {
    const RunCase& c = GetParam();
    testing::EngineRig rig(testing::WalkCaseImage(c.walk, c.path == DownloadPath::Entry ? "VORTA M1" : "PLAIN"));
    const DownloadPlan plan = rig.plan;
    ASSERT_EQ(plan.path, c.path);

    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    std::vector<Wait> waits;
    for (bool finished = false; !finished;) {
        ASSERT_TRUE(rig.clock.awaitHeldWait());
        const WorkerWait wait = *rig.window.lastWait();
        waits.push_back({wait.state, wait.since, SecondsLeft(plan, wait, wait.since)});
        finished = wait.state == state::kFinished;
        if (finished) rig.clock.hold(false);
        rig.clock.release();
    }
    ASSERT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    const Clock::TimePoint end = rig.clock.now();

    ASSERT_FALSE(waits.empty());
    EXPECT_NEAR(plan.estimatedSeconds, std::chrono::duration<double>(end - waits.front().since).count(), 1e-6);
    // Inside a block run the plan shares the run's wire time out evenly among
    // its blocks, so it is exact where each run begins and at every other step.
    for (std::size_t i = 0; i < waits.size(); ++i) {
        const Wait& w = waits[i];
        const bool laterBlock = (i > 0 && waits[i - 1].state == w.state) ||
                                (w.state > state::kFirstBlock && w.state < state::kEntryBreak);
        if (laterBlock) continue;
        EXPECT_NEAR(w.plannedSeconds, std::chrono::duration<double>(end - w.since).count(), 1e-6) << "before state " << w.state;
    }

    const auto writes = rig.port.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(PathOf(writes), c.path);
    const SentBlocks sent = BlocksIn(writes);
    EXPECT_EQ(sent.boot, plan.bootBlockCount);
    EXPECT_EQ(sent.bootBytes, plan.bootLength);
    EXPECT_EQ(sent.data, plan.blockCount);
    EXPECT_EQ(sent.dataBytes, plan.dataBytes);
    // The Size packet says the planned total.
    Byte size[kPacketBufferSize];
    const std::vector<std::uint8_t> sizePacket(size, size + BuildSize(size, plan.downloadTotal));
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [&](const auto& w) { return w.bytes == sizePacket; }), 1);
}

INSTANTIATE_TEST_SUITE_P(Engine, PlanAgainstRun, ::testing::ValuesIn(RunCases()),
                         [](const auto& info) { return std::string(info.param.walk.name) + "_" + DownloadPathName(info.param.path); });

}  // namespace
}  // namespace tavrin
