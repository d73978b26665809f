// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "image/crc32.h"

namespace tavrin {
namespace {

// zlib counts bytes in 32 bits: a count past 4 GiB must still cover every
// byte. The 4 GiB are one zeroed MiB mapped again and again, so they cost
// neither memory nor a page fault per page.
TEST(Crc32, CountsPastFourGiB) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    constexpr std::size_t kPieces = 4097;
    const int fd = memfd_create("crc32-zeros", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kPiece), 0);
    auto* base = static_cast<std::uint8_t*>(
        mmap(nullptr, kPiece * kPieces, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    for (std::size_t i = 0; i < kPieces; ++i)
        ASSERT_NE(mmap(base + i * kPiece, kPiece, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0), MAP_FAILED);
    close(fd);
    const std::size_t count = (std::size_t(1) << 32) + 5;
    const std::uint32_t got = Crc32(0, base, count);
    munmap(base, kPiece * kPieces);

    // The CRC of 2^32 zero bytes by doubling, then 5 more.
    const std::uint8_t zeros[5] = {};
    uLong crc = crc32(0, zeros, 1);
    for (z_off_t length = 1; length < (z_off_t(1) << 32); length *= 2) crc = crc32_combine(crc, crc, length);
    crc = crc32_combine(crc, crc32(0, zeros, 5), 5);
    EXPECT_EQ(got, std::uint32_t(crc));
}

}  // namespace
}  // namespace tavrin
