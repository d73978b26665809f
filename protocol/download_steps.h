// SPDX-License-Identifier: MIT
#pragma once
// The download as one table of steps: for each state, the delay before its
// step, the line setting the step reopens the port at, the packet it sends,
// the image bytes it reads and the state that follows. The sequencer runs
// it, the plan adds it up and the step preparation reads ahead from it, so a
// step or a path changed here changes all of them.
//
// The virtual device does not read this table: it keeps its own account of
// what must arrive, so that it checks the table instead of repeating it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/download_states.h"
#include "protocol/line_setting.h"
#include "protocol/packets.h"
#include "protocol/protocol_settings.h"

namespace tavrin {

enum class StepPacket {
    None,
    Erase,
    BootIdentify,
    BootSize,
    BootBlock,
    Reset,
    Break,
    NullFrame,
    EntryFrame,
    SignatureAndProduct,
    SignatureBlock,
    Identify,
    Size,
    Start,
    DataBlock,
    End,
};

// The bytes of the image file a step sends.
enum class StepReads {
    Nothing,
    ProductType,  // the header's product type
    BootBlocks,   // the next block of the boot section (entry 0)
    DataBlocks,   // the next block of the block walk over the data sections
};

// How the state after a step is chosen.
enum class StepAdvance {
    Once,                 // one step, then `next`
    WithNextAtOnce,       // the step also runs `next`'s step at once, without its delay
    EachBlockInPlace,     // the state stays while blocks are left; then `closing`, then `next`
    EachBlockCountingUp,  // the state counts up by one per block step; then `closing`, then `next`
    Completes,            // nothing is sent: once its delay has passed the download is complete
};

struct StepRow {
    std::int32_t first;  // the states the row covers; one but for a run that counts up
    std::int32_t last;
    std::chrono::milliseconds delay;       // before the step of the row's first state (a run in place: every step)
    std::chrono::milliseconds laterDelay;  // before the steps of the later states of a run that counts up
    std::optional<LineSetting> reopenAt;   // the port is reopened at this setting first
    StepPacket packet;                     // for a block run: each block's packet
    StepReads reads;
    StepAdvance advance;
    StepPacket closing;  // a block run's packet in the step that finds no block left
    std::int32_t next;
    // Shown before the step's packet (a block run: before each step; a run
    // that counts up adds the section, "n/m").
    const char* statusBefore;
    const char* statusAfter;   // shown once the packet is out (a block run: once `closing` is)
};

// The three ways into the device, chosen from the image.
enum class DownloadPath {
    Boot,   // boot section first: erase, boot blocks, reset, break and frames
    Entry,  // family match: break and entry frame
    Plain,  // straight into the main phase
};

// The port is opened at this setting before a download's first step.
inline constexpr LineSetting kDownloadOpensAt = S100E;

DownloadPath ChoosePath(bool hasBootSection, bool familyMatch);
std::int32_t FirstStateOf(DownloadPath path);

// The row that covers `s`; nullptr for a state no download takes.
const StepRow* FindStep(std::int32_t s);
// The delay before `s`'s step (zero for a state no download takes).
std::chrono::milliseconds StepDelay(std::int32_t s);

// What a packet is built from; each packet takes only its own fields.
struct PacketFields {
    std::array<Byte, 16> productType{};  // as the header holds it
    std::uint32_t value = 0;  // BootSize: the boot length; Size: the download total
    Byte eighth = 0;          // SignatureBlock
    std::uint32_t address = 0;  // blocks
    const Byte* data = nullptr;
    std::uint16_t count = 0;
};

// Builds `packet` into `out` (at least kPacketBufferSize bytes); 0 for None.
std::size_t BuildStepPacket(StepPacket packet, const PacketFields& fields, Byte* out);
// The packet's length on the wire; a block packet's without data (each data
// byte adds one).
std::size_t StepPacketLength(StepPacket packet);

}  // namespace tavrin
