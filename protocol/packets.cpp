// SPDX-License-Identifier: MIT
#include "protocol/packets.h"

#include <cstring>

#include "protocol/crc16.h"
#include "protocol/byte_order.h"

namespace tavrin {
namespace {

// Lays out the download protocol's packets byte by byte in the caller's buffer and returns how
// many bytes to send. The text commands go through putText, without terminator or checksum. The
// opcode packets write their fields first and finish in appendCrc, which has to come last because
// the CRC covers what is already in the buffer. No function is told the buffer's size, so the
// caller provides the room.
std::size_t putText(Byte* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
}

// Needs two free bytes past `length`. A CRC of 0x1234 goes out as 0x34, 0x12.
std::size_t appendCrc(Byte* out, std::size_t length) {
    const std::uint16_t crc = Crc16Modbus(out, length);
    out[length] = static_cast<Byte>(crc & 0xFF);
    out[length + 1] = static_cast<Byte>(crc >> 8);
    return length + 2;
}

// 19 bytes: opcode at 0, product type at 1 to 16, CRC at 17 and 18. The language does not enforce
// the bound in the parameter, so the caller must pass 16 readable bytes.
std::size_t opcodeAndProduct(Byte* out, Byte opcode, const Byte productType[16]) {
    out[0] = opcode;
    std::memcpy(out + 1, productType, 16);
    return appendCrc(out, 17);
}

std::size_t opcodeAndValue(Byte* out, Byte opcode, std::uint32_t value) {
    out[0] = opcode;
    writeLe32(out + 1, value);
    return appendCrc(out, 5);
}

// The caller keeps `count` within kMaxBlockData: 7 + 1024 + 2 bytes just fill the buffer.
std::size_t block(Byte* out, Byte opcode, std::uint32_t address, const Byte* data, std::uint16_t count) {
    out[0] = opcode;
    writeLe32(out + 1, address);
    out[5] = static_cast<Byte>(count & 0xFF);
    out[6] = static_cast<Byte>(count >> 8);
    // An empty block may come with null `data`, which memcpy must not get even for zero bytes.
    if (count > 0) std::memcpy(out + 7, data, count);
    return appendCrc(out, 7u + count);
}

std::size_t frame(Byte* out, Byte fill) {
    std::memset(out, fill, kFrameSize);
    return kFrameSize;
}

}  // namespace

std::size_t BuildErase(Byte* out) { return putText(out, "ERASEALL"); }
std::size_t BuildBootIdentify(Byte* out, const Byte productType[16]) { return opcodeAndProduct(out, kOpBootIdentify, productType); }
std::size_t BuildBootSize(Byte* out, std::uint32_t bootLength) { return opcodeAndValue(out, kOpBootSize, bootLength); }
std::size_t BuildBootBlock(Byte* out, std::uint32_t address, const Byte* data, std::uint16_t count) {
    return block(out, kOpBootBlock, address, data, count);
}
std::size_t BuildReset(Byte* out) { return putText(out, "RESET"); }
std::size_t BuildBreak(Byte* out) {
    out[0] = kBreakByte;
    return 1;
}
std::size_t BuildNullFrame(Byte* out) { return frame(out, kNullFrameByte); }
std::size_t BuildEntryFrame(Byte* out) { return frame(out, kEntryFrameByte); }
std::size_t BuildSignatureAndProduct(Byte* out, const Byte productType[16]) {
    const std::size_t n = putText(out, "ZEPRA");
    std::memcpy(out + n, productType, 16);
    return n + 16;
}
std::size_t BuildSignatureBlock(Byte* out, Byte eighth) {
    // Cleared first, so that bytes 8 to 99 stay zero once the text and `eighth` are in.
    std::memset(out, 0, kSignatureBlockSize);
    putText(out, "ZEPRA  ");
    out[7] = eighth;
    return kSignatureBlockSize;
}
std::size_t BuildIdentify(Byte* out, const Byte productType[16]) { return opcodeAndProduct(out, kOpIdentify, productType); }
std::size_t BuildSize(Byte* out, std::uint32_t downloadTotal) { return opcodeAndValue(out, kOpSize, downloadTotal); }
std::size_t BuildStart(Byte* out) { return putText(out, "TRATS"); }
std::size_t BuildDataBlock(Byte* out, std::uint32_t address, const Byte* data, std::uint16_t count) {
    return block(out, kOpDataBlock, address, data, count);
}
std::size_t BuildEnd(Byte* out) { return putText(out, "END"); }
std::size_t BuildTestCode(Byte* out) { return putText(out, "ZEPRA COMM TEST "); }

}  // namespace tavrin
