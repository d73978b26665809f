// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/crc16.h"
#include "protocol/packets.h"

namespace tavrin {
namespace {

// Checks the packet builders byte for byte against vectors written out here, and the data and boot
// blocks field by field. A builder writes into the caller's buffer and returns the packet's
// length, so the tests check both. The CRC function is pinned to known values first, since withCrc
// and the block test use the same function to work out what they expect. Text goes through
// bytesOf, which leaves out the terminating zero.
std::vector<Byte> bytesOf(const char* text) { return std::vector<Byte>(text, text + std::char_traits<char>::length(text)); }

TEST(Crc16Modbus, CheckValue) {
    const auto data = bytesOf("123456789");
    // 0x4B37 is the standard check value of CRC-16/MODBUS for these nine digits. With no input the
    // start value 0xFFFF comes back unchanged.
    EXPECT_EQ(Crc16Modbus(data.data(), data.size()), 0x4B37);
    EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

// The S stands in the last byte, after seven zeros, so a builder that stopped copying at the first
// zero would lose it.
const Byte kProduct[16] = {'V', 'O', 'R', 'T', 'A', ' ', 'M', '1', 0, 0, 0, 0, 0, 0, 0, 'S'};

struct PacketCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they reach kProduct
    // because it is at namespace scope.
    std::size_t (*build)(Byte*);
    std::vector<Byte> expected;  // without CRC when the packet has none
};

std::vector<Byte> withCrc(std::vector<Byte> body) {
    const auto crc = Crc16Modbus(body.data(), body.size());
    // Low byte first: a CRC of 0x4B37 is appended as 37 4B.
    body.push_back(Byte(crc & 0xFF));
    body.push_back(Byte(crc >> 8));
    return body;
}

TEST(Packets, FixedPacketsHaveExactBytes) {
    std::vector<Byte> signatureBlock(100, 0);
    for (int i = 0; i < 5; ++i) signatureBlock[i] = Byte("ZEPRA"[i]);
    signatureBlock[5] = signatureBlock[6] = ' ';
    signatureBlock[7] = 'R';
    std::vector<Byte> productPacket = bytesOf("ZEPRA");
    productPacket.insert(productPacket.end(), kProduct, kProduct + 16);
    std::vector<Byte> identify{0x10};
    identify.insert(identify.end(), kProduct, kProduct + 16);
    std::vector<Byte> bootIdentify{0x20};
    bootIdentify.insert(bootIdentify.end(), kProduct, kProduct + 16);

    const std::vector<PacketCase> cases = {
        {"erase", BuildErase, bytesOf("ERASEALL")},
        {"reset", BuildReset, bytesOf("RESET")},
        {"start", BuildStart, {0x54, 0x52, 0x41, 0x54, 0x53}},
        {"end", BuildEnd, bytesOf("END")},
        {"test", BuildTestCode, bytesOf("ZEPRA COMM TEST ")},
        {"break", BuildBreak, {0x00}},
        {"null frame", BuildNullFrame, std::vector<Byte>(513, 0x00)},
        {"entry frame", BuildEntryFrame, std::vector<Byte>(513, 0xFB)},
        {"signature block", [](Byte* b) { return BuildSignatureBlock(b, 'R'); }, signatureBlock},
        {"signature and product", [](Byte* b) { return BuildSignatureAndProduct(b, kProduct); }, productPacket},
        {"identify", [](Byte* b) { return BuildIdentify(b, kProduct); }, withCrc(identify)},
        {"boot identify", [](Byte* b) { return BuildBootIdentify(b, kProduct); }, withCrc(bootIdentify)},
        {"size", [](Byte* b) { return BuildSize(b, 0x00012345); }, withCrc({0x11, 0x45, 0x23, 0x01, 0x00})},
        {"boot size", [](Byte* b) { return BuildBootSize(b, 0x00012345); }, withCrc({0x21, 0x45, 0x23, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        // The 0xEE filler shows up in the comparison if a builder counts a byte it did not write;
        // zeros would hide that in the all-zero packets.
        std::vector<Byte> buffer(kPacketBufferSize, 0xEE);
        const std::size_t n = c.build(buffer.data());
        buffer.resize(n);
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}

TEST(Packets, BlocksCarryAddressCountDataAndCrc) {
    struct BlockCase {
        std::uint16_t count;
        std::uint32_t address;
    };
    for (const BlockCase& c : {BlockCase{0, 0x1000}, BlockCase{1, 0x08004000}, BlockCase{1024, 0xDEADBEEF}}) {
        std::vector<Byte> data(c.count);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = Byte(i * 7 + 3);
        for (Byte opcode : {kOpDataBlock, kOpBootBlock}) {
            std::vector<Byte> out(kPacketBufferSize);
            const std::size_t n = opcode == kOpDataBlock ? BuildDataBlock(out.data(), c.address, data.data(), c.count)
                                                         : BuildBootBlock(out.data(), c.address, data.data(), c.count);
            // Seven bytes go before the data (opcode, four of address, two of count) and two of
            // CRC after it, so 1024 bytes make 1033. It is an ASSERT because n indexes the buffer
            // below.
            ASSERT_EQ(n, c.count + 9u);
            EXPECT_EQ(out[0], opcode);
            // The address goes low byte first: 0xDEADBEEF puts EF here and DE in out[4]. A count
            // of 1024 (0x0400) likewise gives 00, then 04.
            EXPECT_EQ(out[1], Byte(c.address));
            EXPECT_EQ(out[4], Byte(c.address >> 24));
            EXPECT_EQ(out[5], Byte(c.count & 0xFF));
            EXPECT_EQ(out[6], Byte(c.count >> 8));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + 7));
            const auto crc = Crc16Modbus(out.data(), c.count + 7u);
            EXPECT_EQ(out[n - 2], Byte(crc & 0xFF));
            EXPECT_EQ(out[n - 1], Byte(crc >> 8));
        }
    }
}

}  // namespace
}  // namespace tavrin
