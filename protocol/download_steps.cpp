// SPDX-License-Identifier: MIT
#include "protocol/download_steps.h"

#include "protocol/protocol_settings.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using P = StepPacket;
using R = StepReads;
using A = StepAdvance;
namespace s = state;
// Holds the download as rows keyed by state, with functions that pick a path, find a state's row
// and delay, and turn its packet kind into bytes. A run starts at the state FirstStateOf gives for
// the path from ChoosePath, and goes on through each row's next state. The boot rows lead into the
// entry rows at kEntryBreak, and those lead into the main phase at kSignature, so a change to a
// later row affects every path that passes through it. Nothing here remembers the current state:
// the caller passes it in.
constexpr std::optional<LineSetting> kSame = std::nullopt;

// clang-format off
constexpr StepRow kSteps[] = {
    // first, last,                          delay,  later,  reopen, packet,                 reads,          advance,                closing, next,                  before,             after
    // The boot path: an image whose entry 0 is the boot section.
    {s::kBootErase,     s::kBootErase,       100ms,  0ms,    S115O,  P::Erase,               R::Nothing,     A::Once,                P::None, s::kBootIdentify,      nullptr,            "EB01"},
    {s::kBootIdentify,  s::kBootIdentify,    5000ms, 0ms,    kSame,  P::BootIdentify,        R::ProductType, A::Once,                P::None, s::kBootSize,          "Product Type...",  nullptr},
    {s::kBootSize,      s::kBootSize,        100ms,  0ms,    kSame,  P::BootSize,            R::Nothing,     A::Once,                P::None, s::kBootBlocks,        nullptr,            nullptr},
    {s::kBootBlocks,    s::kBootBlocks,      100ms,  0ms,    kSame,  P::BootBlock,           R::BootBlocks,  A::EachBlockInPlace,    P::Reset, s::kBootBreak,        "Wrt BM...",        "BOOT START..."},
    {s::kBootBreak,     s::kBootBreak,       1000ms, 0ms,    S20O,   P::Break,               R::Nothing,     A::Once,                P::None, s::kBootNullFrame,     nullptr,            nullptr},
    {s::kBootNullFrame, s::kBootNullFrame,   100ms,  0ms,    S250O,  P::NullFrame,           R::Nothing,     A::Once,                P::None, s::kBootBackTo20k,     nullptr,            nullptr},
    {s::kBootBackTo20k, s::kBootBackTo20k,   100ms,  0ms,    S20O,   P::None,                R::Nothing,     A::WithNextAtOnce,      P::None, s::kEntryBreak,        nullptr,            nullptr},
    // The entry path, and the boot path's end: the break goes out under the
    // setting the port has (as opened, or S20O after the boot path).
    {s::kEntryBreak,    s::kEntryBreak,      0ms,    0ms,    kSame,  P::Break,               R::Nothing,     A::Once,                P::None, s::kEntryFrame,        nullptr,            "Start 1..."},
    {s::kEntryFrame,    s::kEntryFrame,      20ms,   0ms,    S250N,  P::EntryFrame,          R::Nothing,     A::Once,                P::None, s::kSignature,         nullptr,            "Start 2..."},
    // The main phase of every path; the plain path starts here.
    {s::kSignature,     s::kSignature,       100ms,  0ms,    S115O,  P::SignatureAndProduct, R::ProductType, A::Once,                P::None, s::kSignatureBlock,    nullptr,            "PD..."},
    {s::kSignatureBlock, s::kSignatureBlock, 10000ms, 0ms,   kSame,  P::SignatureBlock,      R::Nothing,     A::Once,                P::None, s::kIdentify,          nullptr,            nullptr},
    {s::kIdentify,      s::kIdentify,        1000ms, 0ms,    kSame,  P::Identify,            R::ProductType, A::Once,                P::None, s::kSize,              nullptr,            nullptr},
    {s::kSize,          s::kSize,            20ms,   0ms,    kSame,  P::Size,                R::Nothing,     A::Once,                P::None, s::kStart,             nullptr,            nullptr},
    {s::kStart,         s::kStart,           20ms,   0ms,    kSame,  P::Start,               R::Nothing,     A::Once,                P::None, s::kFirstBlock,        nullptr,            "Start..."},
    // One state per block step, counting up; the state word leaves room for
    // kMaxBlockSteps of them.
    {s::kFirstBlock,    s::kEntryBreak - 1,  20000ms, 100ms, kSame,  P::DataBlock,           R::DataBlocks,  A::EachBlockCountingUp, P::End,  s::kWaitForDevice,     "Downloading...",   "Waitting for Reset..."},
    // The device writes its flash.
    {s::kWaitForDevice, s::kWaitForDevice,   10000ms, 0ms,   kSame,  P::None,                R::Nothing,     A::Once,                P::None, s::kFinished,          nullptr,            nullptr},
    {s::kFinished,      s::kFinished,        100ms,  0ms,    kSame,  P::None,                R::Nothing,     A::Completes,           P::None, s::kFinished,          nullptr,            nullptr},
};
// clang-format on

}  // namespace

// A boot section outranks a family match, so an image with both takes Boot. That path runs the
// entry steps too, once its own are done.
DownloadPath ChoosePath(bool hasBootSection, bool familyMatch) {
    if (hasBootSection) return DownloadPath::Boot;
    return familyMatch ? DownloadPath::Entry : DownloadPath::Plain;
}

std::int32_t FirstStateOf(DownloadPath path) {
    switch (path) {
        case DownloadPath::Boot: return state::kBootErase;
        case DownloadPath::Entry: return state::kEntryBreak;
        case DownloadPath::Plain: return state::kSignature;
    }
    // Reached only with a value outside the enumerators; the main phase is common to all paths.
    return state::kSignature;
}

// The rows' ranges don't overlap, so their order in the table doesn't affect the result. States 4
// to 49999 share the data block row, 50000 is the entry break, and 62000 (kTestCode) has no row
// and gives nullptr. The pointer refers to the constant table and stays valid.
const StepRow* FindStep(std::int32_t st) {
    for (const StepRow& row : kSteps)
        if (st >= row.first && st <= row.last) return &row;
    return nullptr;
}

std::chrono::milliseconds StepDelay(std::int32_t st) {
    const StepRow* row = FindStep(st);
    if (!row) return 0ms;
    // Only a row covering several states can reach laterDelay: state 4 waits 20000 ms and state 5
    // waits 100 ms. The boot block run stays in state 80003, which is its row's first, so each of
    // its steps gets the full delay of 100 ms.
    return st == row->first ? row->delay : row->laterDelay;
}

// Passes each packet kind the fields it needs and returns the length its builder reports. The
// caller provides the room in `out`, as no size is passed down to the builders.
std::size_t BuildStepPacket(StepPacket packet, const PacketFields& f, Byte* out) {
    // A block of no bytes reads nothing; the builders still want a source.
    static constexpr Byte kNoData[1] = {};
    const Byte* data = f.data ? f.data : kNoData;
    const Byte* product = f.productType.data();
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new StepPacket without a case here.
    switch (packet) {
        // Nothing is written to `out`, so its content must not be used when the length is 0.
        case P::None: return 0;
        case P::Erase: return BuildErase(out);
        case P::BootIdentify: return BuildBootIdentify(out, product);
        case P::BootSize: return BuildBootSize(out, f.value);
        case P::BootBlock: return BuildBootBlock(out, f.address, data, f.count);
        case P::Reset: return BuildReset(out);
        case P::Break: return BuildBreak(out);
        case P::NullFrame: return BuildNullFrame(out);
        case P::EntryFrame: return BuildEntryFrame(out);
        case P::SignatureAndProduct: return BuildSignatureAndProduct(out, product);
        case P::SignatureBlock: return BuildSignatureBlock(out, f.eighth);
        case P::Identify: return BuildIdentify(out, product);
        case P::Size: return BuildSize(out, f.value);
        case P::Start: return BuildStart(out);
        case P::DataBlock: return BuildDataBlock(out, f.address, data, f.count);
        case P::End: return BuildEnd(out);
    }
    // A value outside the enumerators counts as no packet, like None.
    return 0;
}

// Finds the length by really building the packet from default fields and dropping the bytes, so it
// follows any change in the builders. With the default count of 0, a block packet comes out as its
// framing alone.
std::size_t StepPacketLength(StepPacket packet) {
    Byte out[kPacketBufferSize];
    return BuildStepPacket(packet, PacketFields{}, out);
}

}  // namespace tavrin
