// SPDX-License-Identifier: MIT
#pragma once
// Builders for every packet of the download protocol. Each writes into the
// caller's buffer (at least kPacketBufferSize bytes) and returns the length.
// Multi-byte numbers are little-endian; CRC16 is Crc16Modbus over all bytes
// before it, low byte first.

#include <cstddef>
#include <cstdint>

namespace tavrin {

inline constexpr std::size_t kMaxBlockData = 1024;
inline constexpr std::size_t kBlockOverhead = 9;  // opcode, address, count, CRC16
inline constexpr std::size_t kPacketBufferSize = kMaxBlockData + kBlockOverhead;  // 1033
inline constexpr std::size_t kFrameSize = 513;
inline constexpr std::size_t kSignatureBlockSize = 100;
inline constexpr std::uint32_t kBootLoadAddress = 0x08004000;

inline constexpr std::uint8_t kOpBootIdentify = 0x20;
inline constexpr std::uint8_t kOpBootSize = 0x21;
inline constexpr std::uint8_t kOpBootBlock = 0x22;
inline constexpr std::uint8_t kOpIdentify = 0x10;
inline constexpr std::uint8_t kOpSize = 0x11;
inline constexpr std::uint8_t kOpDataBlock = 0x12;
inline constexpr std::uint8_t kBreakByte = 0x00;
inline constexpr std::uint8_t kNullFrameByte = 0x00;
inline constexpr std::uint8_t kEntryFrameByte = 0xFB;

using Byte = std::uint8_t;

std::size_t BuildErase(Byte* out);                                    // "ERASEALL"
std::size_t BuildBootIdentify(Byte* out, const Byte productType[16]); // 0x20 + 16 + CRC16
std::size_t BuildBootSize(Byte* out, std::uint32_t bootLength);       // 0x21 + 4 + CRC16
std::size_t BuildBootBlock(Byte* out, std::uint32_t address, const Byte* data, std::uint16_t count);
std::size_t BuildReset(Byte* out);                                    // "RESET"
std::size_t BuildBreak(Byte* out);                                    // one 0x00
std::size_t BuildNullFrame(Byte* out);                                // 513 x 0x00
std::size_t BuildEntryFrame(Byte* out);                               // 513 x 0xFB
std::size_t BuildSignatureAndProduct(Byte* out, const Byte productType[16]);  // "ZEPRA" + 16
// "ZEPRA", two blanks, `eighth`, 92 zeros. The devices receive the third
// product-type byte as `eighth` in the normal sequence.
std::size_t BuildSignatureBlock(Byte* out, Byte eighth);
std::size_t BuildIdentify(Byte* out, const Byte productType[16]);     // 0x10 + 16 + CRC16
std::size_t BuildSize(Byte* out, std::uint32_t downloadTotal);        // 0x11 + 4 + CRC16
std::size_t BuildStart(Byte* out);                                    // "TRATS"
std::size_t BuildDataBlock(Byte* out, std::uint32_t address, const Byte* data, std::uint16_t count);
std::size_t BuildEnd(Byte* out);                                      // "END"
std::size_t BuildTestCode(Byte* out);                                 // "ZEPRA COMM TEST "

}  // namespace tavrin
