// SPDX-License-Identifier: MIT
#pragma once
// The kinds of packet the device side tells apart on the wire.

#include <cstdint>

namespace tavrin::device {

enum class PacketKind : std::uint8_t {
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
    TestCode,
    Unknown,  // bytes that begin no packet of the protocol
};

// "erase", "boot_identify", ..., "unknown": the names the transcript uses.
const char* packetKindName(PacketKind kind);

// Packets that end in a CRC-16 over every byte before it.
bool hasCrc16(PacketKind kind);

}  // namespace tavrin::device
