// SPDX-License-Identifier: MIT
#include "engine/download_plan.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "protocol/packets.h"
#include "image/block_walk.h"

namespace tavrin {
namespace {

// Packet lengths on the wire.
constexpr std::uint32_t kEraseBytes = 8;
constexpr std::uint32_t kIdentifyBytes = 19;
constexpr std::uint32_t kSizeBytes = 7;
constexpr std::uint32_t kResetBytes = 5;
constexpr std::uint32_t kSignatureAndProductBytes = 21;
constexpr std::uint32_t kStartBytes = 5;
constexpr std::uint32_t kEndBytes = 3;

double wireSeconds(std::uint64_t bytes, const LineSetting& setting) {
    return double(bytes) * setting.bitsPerCharacter() / setting.baud;
}

double delaySeconds(std::int32_t s) {
    return std::chrono::duration<double>(DelayBeforeState(s)).count();
}

// The steps of one state: `blocks` repeated block steps, then one last step
// (End, Reset, or the state's only packet). Blocks share the block wire time.
struct Run {
    std::int32_t state;
    std::uint32_t blocks;
    double firstDelay;  // before the run's first step
    double laterDelay;  // before each step after the first
    double blockWire;   // all blocks together
    double lastWire;    // the last step's packet

    double secondsFrom(std::uint32_t done) const {
        done = std::min(done, blocks);
        const std::uint32_t stepsLeft = blocks + 1 - done;
        const double delays = done == 0 ? firstDelay + (stepsLeft - 1) * laterDelay : stepsLeft * laterDelay;
        const double wire = blocks == 0 ? 0.0 : blockWire * double(blocks - done) / blocks;
        return delays + wire + lastWire;
    }
};

Run single(std::int32_t s, double wire) { return {s, 0, delaySeconds(s), 0, 0, wire}; }

std::vector<Run> runsOf(const DownloadPlan& plan) {
    std::vector<Run> runs;
    if (plan.sequence == EntrySequence::Boot) {
        const std::uint64_t bootWireBytes = std::uint64_t(plan.bootLength) + kBlockOverhead * plan.bootBlockCount;
        runs.push_back(single(state::kBootErase, wireSeconds(kEraseBytes, S115O)));
        runs.push_back(single(state::kBootIdentify, wireSeconds(kIdentifyBytes, S115O)));
        runs.push_back(single(state::kBootSize, wireSeconds(kSizeBytes, S115O)));
        runs.push_back({state::kBootBlocks, plan.bootBlockCount, delaySeconds(state::kBootBlocks),
                        delaySeconds(state::kBootBlocks), wireSeconds(bootWireBytes, S115O),
                        wireSeconds(kResetBytes, S115O)});
        runs.push_back(single(state::kBootBreak, wireSeconds(1, S20O)));
        runs.push_back(single(state::kBootNullFrame, wireSeconds(kFrameSize, S250O)));
        // kBootBackTo20k goes back to S20O and sends kEntryBreak's break in the same step.
        runs.push_back(single(state::kBootBackTo20k, wireSeconds(1, S20O)));
        runs.push_back(single(state::kEntryFrame, wireSeconds(kFrameSize, S250N)));
    } else if (plan.sequence == EntrySequence::Entry) {
        runs.push_back(single(state::kEntryBreak, wireSeconds(1, S100E)));
        runs.push_back(single(state::kEntryFrame, wireSeconds(kFrameSize, S250N)));
    }
    runs.push_back(single(state::kSignature, wireSeconds(kSignatureAndProductBytes, S115O)));
    runs.push_back(single(state::kSignatureBlock, wireSeconds(kSignatureBlockSize, S115O)));
    runs.push_back(single(state::kIdentify, wireSeconds(kIdentifyBytes, S115O)));
    runs.push_back(single(state::kSize, wireSeconds(kSizeBytes, S115O)));
    runs.push_back(single(state::kStart, wireSeconds(kStartBytes, S115O)));
    const std::uint64_t dataWireBytes = plan.dataBytes + std::uint64_t(kBlockOverhead) * plan.blockCount;
    runs.push_back({state::kFirstBlock, plan.blockCount, delaySeconds(state::kFirstBlock),
                    delaySeconds(state::kFirstBlock + 1), wireSeconds(dataWireBytes, S115O),
                    wireSeconds(kEndBytes, S115O)});
    runs.push_back(single(state::kWaitForDevice, 0));
    runs.push_back(single(state::kFinished, 0));  // completion: a wait, nothing sent
    return runs;
}

bool inBlockPhase(std::int32_t s) { return s >= state::kFirstBlock && s < state::kEntryBreak; }

}  // namespace

const char* sequenceName(EntrySequence sequence) {
    switch (sequence) {
        case EntrySequence::Boot: return "boot";
        case EntrySequence::Entry: return "entry";
        case EntrySequence::Plain: return "plain";
    }
    return "plain";
}

DownloadPlan PlanDownload(const ImageHeader& header, bool familyMatch) {
    DownloadPlan plan;
    const bool hasBoot = header.hasBootSection();
    plan.sequence = hasBoot ? EntrySequence::Boot : familyMatch ? EntrySequence::Entry : EntrySequence::Plain;
    plan.downloadTotal = header.payloadLength();
    if (hasBoot) {
        plan.bootLength = header.section(0).length;
        plan.bootBlockCount = BootBlockCount(plan.bootLength);
        plan.downloadTotal -= plan.bootLength;  // wraps like the Size packet's 32-bit value
    }
    if (const auto totals = CountBlockSteps(header, std::uint32_t(state::kMaxBlockSteps))) {
        plan.blockCount = totals->blocks;
        plan.dataBytes = totals->dataBytes;
    }
    plan.estimatedSeconds = SecondsRemaining(plan, runsOf(plan).front().state, 0);
    return plan;
}

double SecondsRemaining(const DownloadPlan& plan, std::int32_t s, std::uint32_t blocksSent) {
    const std::vector<Run> runs = runsOf(plan);
    const auto here = std::find_if(runs.begin(), runs.end(), [s](const Run& run) {
        return run.state == s || (run.state == state::kFirstBlock && inBlockPhase(s));
    });
    if (here == runs.end()) return 0;
    const bool counted = here->state == state::kBootBlocks || here->state == state::kFirstBlock;
    double seconds = here->secondsFrom(counted ? blocksSent : 0);
    for (auto later = here + 1; later != runs.end(); ++later) seconds += later->secondsFrom(0);
    return seconds;
}

}  // namespace tavrin
