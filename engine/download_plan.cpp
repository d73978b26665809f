// SPDX-License-Identifier: MIT
#include "engine/download_plan.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "image/block_walk.h"
#include "protocol/download_steps.h"
#include "protocol/packets.h"

namespace tavrin {
namespace {

double wireSeconds(std::uint64_t bytes, const LineSetting& setting) {
    return double(bytes) * setting.bitsPerCharacter() / setting.baud;
}

double seconds(std::chrono::milliseconds delay) { return std::chrono::duration<double>(delay).count(); }

// The steps of one row of the step table: `blocks` repeated block steps,
// then one last step (the run's closing packet, or the row's only packet).
// Blocks share the block wire time.
struct Run {
    std::int32_t first;  // the states the run covers
    std::int32_t last;
    std::uint32_t blocks;
    double firstDelay;  // before the run's first step
    double laterDelay;  // before each step after the first
    double blockWire;   // all blocks together
    double lastWire;    // the last step's packet
    bool countsBlocks;  // a block run: the caller's block count applies

    double secondsFrom(std::uint32_t done) const {
        done = std::min(done, blocks);
        const std::uint32_t stepsLeft = blocks + 1 - done;
        const double delays = done == 0 ? firstDelay + (stepsLeft - 1) * laterDelay : stepsLeft * laterDelay;
        const double wire = blocks == 0 ? 0.0 : blockWire * double(blocks - done) / blocks;
        return delays + wire + lastWire;
    }
};

// The blocks a block run of `reads` sends, and their data bytes.
std::pair<std::uint32_t, std::uint64_t> blocksOf(const DownloadPlan& plan, StepReads reads) {
    if (reads == StepReads::BootBlocks) return {plan.bootBlockCount, plan.bootLength};
    return {plan.blockCount, plan.dataBytes};
}

// The table's rows from the path's first state to completion, under the line
// setting each step leaves the port at.
std::vector<Run> runsOf(const DownloadPlan& plan) {
    std::vector<Run> runs;
    LineSetting setting = kDownloadOpensAt;
    const StepRow* row = FindStep(FirstStateOf(plan.path));
    while (row) {
        if (row->reopenAt) setting = *row->reopenAt;
        // Delays as the worker takes them: by state, so a run in place
        // waits its first delay before every step.
        const std::int32_t later = row->advance == StepAdvance::EachBlockCountingUp ? row->first + 1 : row->first;
        Run run{row->first, row->last, 0, seconds(StepDelay(row->first)), seconds(StepDelay(later)), 0, 0, false};
        const StepRow* next = FindStep(row->next);
        switch (row->advance) {
            case StepAdvance::Once: run.lastWire = wireSeconds(StepPacketLength(row->packet), setting); break;
            case StepAdvance::WithNextAtOnce:
                // The next row's packet goes out in this step, after this
                // row's delay; the run goes on after that row.
                if (!next) return runs;
                if (next->reopenAt) setting = *next->reopenAt;
                run.lastWire = wireSeconds(StepPacketLength(next->packet), setting);
                next = FindStep(next->next);
                break;
            case StepAdvance::EachBlockInPlace:
            case StepAdvance::EachBlockCountingUp: {
                const auto [blocks, dataBytes] = blocksOf(plan, row->reads);
                run.blocks = blocks;
                run.countsBlocks = true;
                run.blockWire = wireSeconds(dataBytes + std::uint64_t(StepPacketLength(row->packet)) * blocks, setting);
                run.lastWire = wireSeconds(StepPacketLength(row->closing), setting);
                break;
            }
            case StepAdvance::Completes:
                runs.push_back(run);  // completion: a wait, nothing sent
                return runs;
        }
        runs.push_back(run);
        row = next;
    }
    return runs;
}

}  // namespace

const char* DownloadPathName(DownloadPath path) {
    switch (path) {
        case DownloadPath::Boot: return "boot";
        case DownloadPath::Entry: return "entry";
        case DownloadPath::Plain: return "plain";
    }
    return "plain";
}

DownloadPlan PlanDownload(const ImageHeader& header, bool familyMatch) {
    DownloadPlan plan;
    const bool hasBoot = header.hasBootSection();
    plan.path = ChoosePath(hasBoot, familyMatch);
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
    plan.estimatedSeconds = SecondsRemaining(plan, FirstStateOf(plan.path), 0);
    return plan;
}

double SecondsRemaining(const DownloadPlan& plan, std::int32_t s, std::uint32_t blocksSent) {
    const std::vector<Run> runs = runsOf(plan);
    const auto here =
        std::find_if(runs.begin(), runs.end(), [s](const Run& run) { return s >= run.first && s <= run.last; });
    if (here == runs.end()) return 0;
    double left = here->secondsFrom(here->countsBlocks ? blocksSent : 0);
    for (auto later = here + 1; later != runs.end(); ++later) left += later->secondsFrom(0);
    return left;
}

}  // namespace tavrin
