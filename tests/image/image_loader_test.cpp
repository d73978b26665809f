// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "image/crc32.h"
#include "image/image_loader.h"
#include "support/bytes_read.h"
#include "support/image_builder.h"
#include "support/long_path_image.h"

namespace tavrin {
namespace {

using namespace testimage;

// Writes images to temporary files, loads them with LoadImage and checks the status, the reason
// and what the result holds. Images start well formed from BuildImage; tests then edit bytes and
// call Seal where the stored length and CRC must fit again, so that the load gets past the
// checksum to the section checks. The edits use fixed positions: payload length at 0, CRC at 4,
// section count at 12, product at 16, and from 32 on table entries of 16 bytes, each with offset,
// address and length. LoadImage takes a path, so loadBytes puts the bytes in a file first.
ImageLoad loadBytes(const Bytes& image) {
    TempFile file(image);
    return LoadImage(file.path());
}

// The edits below count on this shape: no boot section, entry 0 (at byte 32) with 1500 bytes and
// entry 1 (at byte 48) with 10, whose last byte is also the file's last.
Bytes plainImage() { return BuildImage({"VORTA M2", std::nullopt, {{0x08010000, Filled(1500)}, {0x08020000, Filled(10, 9)}}}); }

TEST(LoadImage, LoadsAGoodImage) {
    const Bytes image = plainImage();
    const ImageLoad load = loadBytes(image);
    ASSERT_EQ(load.status, LoadStatus::Loaded) << load.reason;
    EXPECT_EQ(load.product, "VORTA M2");
    EXPECT_TRUE(load.familyMatch);
    EXPECT_FALSE(load.hasBoot);
    EXPECT_EQ(load.fileSize, image.size());
    EXPECT_EQ(load.computedCrc, std::optional<std::uint32_t>(Get32(image, 4)));
    // 256 bytes are the fixed 32 plus room for 14 table entries of 16.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 256, load.header.bytes.begin()));
    EXPECT_EQ(loadStatusName(load.status), std::string("loaded"));
}

TEST(LoadImage, TheWholeFilesCrcCoversWhatTheStoredOneLeavesOut) {
    // The stored CRC-32 covers the payload only: a product rewritten, or
    // bytes past the payload, leave it as it was, the whole file's not.
    const Bytes image = plainImage();
    Bytes otherProduct = image;
    // No Seal after this: the product sits in the fixed 32 bytes, ahead of the payload, so the
    // stored CRC still fits.
    otherProduct[kProductTypeOffset] ^= 0x20;
    Bytes withTail = image;
    withTail.insert(withTail.end(), {0xDE, 0xAD});
    Bytes bigTail = image;
    bigTail.resize(image.size() + 70000, 0x5A);  // more than one piece of the read
    std::vector<std::uint32_t> fileCrcs;
    for (const Bytes* bytes : std::initializer_list<const Bytes*>{&image, &otherProduct, &withTail, &bigTail}) {
        const ImageLoad load = loadBytes(*bytes);
        ASSERT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        EXPECT_EQ(load.computedCrc, loadBytes(image).computedCrc);
        ASSERT_TRUE(load.fileCrc);
        EXPECT_EQ(*load.fileCrc, Crc32(0, bytes->data(), bytes->size()));
        fileCrcs.push_back(*load.fileCrc);
    }
    // std::unique drops equal neighbours only, hence the sort; it returns the end just when all
    // four CRCs differ.
    std::sort(fileCrcs.begin(), fileCrcs.end());
    EXPECT_EQ(std::unique(fileCrcs.begin(), fileCrcs.end()), fileCrcs.end()) << "each file its own";
    // Cut to 100 bytes, the file is shorter than the payload length it states.
    EXPECT_FALSE(loadBytes(Bytes(image.begin(), image.begin() + 100)).fileCrc) << "none for a file that does not load";
}

// A product of 16 characters leaves no room for a NUL, so the text has to end with the field. With
// a NUL at its fourth byte the text is "012", though "456789ABCDEF" still follows in the field.
TEST(LoadImage, ProductTextStopsAtNulAndMayFillAllSixteenBytes) {
    Bytes image = plainImage();
    std::copy_n("0123456789ABCDEF", 16, image.begin() + 16);
    Seal(image);
    EXPECT_EQ(loadBytes(image).product, "0123456789ABCDEF");
    image[16 + 3] = 0;
    Seal(image);
    EXPECT_EQ(loadBytes(image).product, "012");
}

TEST(LoadImage, BootSectionOnlyForFourFfBytes) {
    Bytes image = BuildImage({"X", Filled(100), {{0x100, Filled(4)}}});
    EXPECT_TRUE(loadBytes(image).hasBoot);
    // Byte 36 is entry 0's address. One bit away from the marker, the entry is an ordinary
    // section, and the image still loads.
    Put32(image, 36, 0xFEFFFFFF);  // on file: FF FF FF FE
    Seal(image);
    const ImageLoad notBoot = loadBytes(image);
    EXPECT_EQ(notBoot.status, LoadStatus::Loaded) << notBoot.reason;
    EXPECT_FALSE(notBoot.hasBoot);
}

// The checksum pass: which stored payload length and CRC load, and which do not.
TEST(LoadImage, ChecksumPass) {
    // The CRC of no bytes is 0, so length 0 passes with CRC 0, but then the sections lie outside
    // the payload. A payload five bytes short cuts into the 10-byte last section and is Invalid
    // too; with five bytes of padding appended first, the cut takes only the padding and the image
    // loads.
    struct Case {
        const char* name;
        // Works on the image in place and has to leave the length and CRC the case wants; nothing
        // seals it afterwards.
        std::function<void(Bytes&)> edit;
        LoadStatus expected;
    };
    // Invalid: the checksum passed, but sections lie beyond what it covers.
    const Case cases[] = {
        {"zero length needs CRC 0", [](Bytes& b) { Put32(b, 0, 0); Put32(b, 4, 0); }, LoadStatus::Invalid},
        {"zero length with CRC 1", [](Bytes& b) { Put32(b, 0, 0); Put32(b, 4, 1); }, LoadStatus::ChecksumMismatch},
        {"one flipped payload byte", [](Bytes& b) { b.back() ^= 1; }, LoadStatus::ChecksumMismatch},
        {"a flipped byte past the payload does not count",
         [](Bytes& b) { Seal(b, std::uint32_t(b.size() - 32 - 5)); b.back() ^= 1; }, LoadStatus::Invalid},
        {"a flipped byte in padding past the payload does not count",
         [](Bytes& b) { b.resize(b.size() + 5, 0); Seal(b, std::uint32_t(b.size() - 32 - 5)); b.back() ^= 1; },
         LoadStatus::Loaded},
        {"payload an exact 2 KiB",
         [](Bytes& b) { b.resize(32 + 2048, 0x5A); Seal(b); }, LoadStatus::Loaded},
        {"payload an exact 1 KiB with bytes after it",
         [](Bytes& b) { ASSERT_GT(b.size(), 32u + 1024); Seal(b, 1024); }, LoadStatus::Invalid},
        {"length four past the end, CRC as if zeros were there",
         [](Bytes& b) {
             // A reader that took the four missing bytes as zeros would find this CRC right. The
             // load has to fail on the length all the same.
             const std::uint32_t l = std::uint32_t(b.size() - 32);
             Bytes padded(b.begin() + 32, b.end());
             padded.resize(padded.size() + 4, 0);
             Put32(b, 0, l + 4);
             Put32(b, 4, BitwiseCrc32(padded.data(), padded.size()));
         },
         LoadStatus::ChecksumMismatch},
        {"length past the end, CRC of the bytes that are there",
         [](Bytes& b) { Seal(b); Put32(b, 0, Get32(b, 0) + 1); }, LoadStatus::ChecksumMismatch},
        {"length 0xFFFFFFFF in a short file",
         [](Bytes& b) { Seal(b); Put32(b, 0, 0xFFFFFFFF); }, LoadStatus::ChecksumMismatch},
    };
    for (const auto& c : cases) {
        // A fresh image for each case, since the edits would otherwise add up.
        Bytes image = plainImage();
        // A failed ASSERT inside an edit returns from that lambda only; the load below still runs,
        // on an image not yet sealed.
        c.edit(image);
        const ImageLoad load = loadBytes(image);
        EXPECT_EQ(load.status, c.expected) << c.name << ": " << load.reason;
        if (load.status != LoadStatus::Loaded) {
            EXPECT_FALSE(load.reason.empty()) << c.name;
        }
    }
}

// The file's size shows at once that it cannot hold the payload its header
// counts: nothing of a 2 GiB file is read to find that out.
TEST(LoadImage, FileShorterThanItsPayloadIsAMismatchWithoutReadingIt) {
    Bytes image = plainImage();
    // Just under 4 GiB, so the stated payload stays longer than the file even after the resize
    // below.
    Put32(image, 0, 0xFFFFFF00);
    TempFile file(image);
    std::filesystem::resize_file(file.path(), kSparseFileSize);

    // Taken after the file is set up, so the difference counts what is read from here to the
    // check, in effect the load.
    const std::uint64_t before = BytesReadSoFar();
    const ImageLoad load = LoadImage(file.path());
    EXPECT_LT(BytesReadSoFar() - before, 64u * 1024) << "read past the header";
    EXPECT_EQ(load.status, LoadStatus::ChecksumMismatch) << load.reason;
    EXPECT_EQ(load.fileSize, kSparseFileSize);
    // The fixed 32 bytes are not payload, so the reason has to give the file's size less 32.
    EXPECT_NE(load.reason.find("holds only " + std::to_string(kSparseFileSize - 32)), std::string::npos) << load.reason;
}

TEST(LoadImage, CannotOpen) {
    const ImageLoad missing = LoadImage(std::string(::testing::TempDir()) + "no-such-image.zpr");
    EXPECT_EQ(missing.status, LoadStatus::CannotOpen);
    EXPECT_NE(missing.reason.find("no-such-image.zpr"), std::string::npos);
    // On Linux a plain open for reading can succeed on a folder, so this case needs its own check
    // to come out as CannotOpen.
    EXPECT_EQ(LoadImage(::testing::TempDir()).status, LoadStatus::CannotOpen) << "a directory is no image";
}

TEST(LoadImage, APathOverTheOldWindowsLimitLoadsAndANameOverTheLimitIsRefusedSayingSo) {
    const Bytes image = plainImage();
    const testing::LongPathImage file(image);
    // Well over the classic 260 characters of a Windows path; with a shorter one the load below
    // would prove nothing.
    ASSERT_GT(file.path().size(), 300u);
    const ImageLoad load = LoadImage(file.path());
    ASSERT_EQ(load.status, LoadStatus::Loaded) << load.reason;
    EXPECT_EQ(load.product, "VORTA M2");
    EXPECT_EQ(load.fileSize, image.size());

    struct Case {
        const char* name;
        std::string path;
        std::string says;
    };
    const std::string sep(1, testing::PathSeparator());
    // The limit holds for each name, not for the path: 296 letters and ".zpr" make 300, and 256 is
    // one more than fits. The second case has the long name in the middle of the path, so looking
    // at the last name alone would miss it.
    const Case cases[] = {
        {"the file's name", file.folder() + sep + std::string(296, 'n') + ".zpr", "is 300 "},
        {"a folder's name", file.folder() + sep + std::string(256, 'f') + sep + "image.zpr", "is 256 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageLoad refused = LoadImage(c.path);
        EXPECT_EQ(refused.status, LoadStatus::CannotOpen);
        // rfind from position 0 can match only at the start, so the reason must open with the full
        // path.
        EXPECT_EQ(refused.reason.rfind(c.path + ": cannot open it: the name \"", 0), 0u) << refused.reason;
        EXPECT_NE(refused.reason.find(c.says), std::string::npos) << refused.reason;
        EXPECT_NE(refused.reason.find("long; a file or folder name takes at most 255"), std::string::npos)
            << refused.reason;
    }
}

TEST(LoadImage, ShortFileLeavesTheRestOfTheHeaderZero) {
    const Bytes image = BuildImage({"K2", std::nullopt, {{0x10, Filled(8, 0xEE)}}});
    ASSERT_LT(image.size(), 256u);
    // A larger image goes through the same path first. Its 0xAB bytes run to the end of the
    // 256-byte header area, so any left over from this load would show as nonzero in the next.
    TempFile file(BuildImage({"BIG", std::nullopt, {{0x10, Bytes(400, 0xAB)}}}));
    ASSERT_EQ(LoadImage(file.path()).status, LoadStatus::Loaded);
    file.Write(image);
    const ImageLoad load = LoadImage(file.path());
    ASSERT_EQ(load.status, LoadStatus::Loaded) << load.reason;
    // The whole file fits in the header array, section bytes included; what lies behind them must
    // be zero.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), load.header.bytes.begin()));
    EXPECT_TRUE(std::all_of(load.header.bytes.begin() + long(image.size()), load.header.bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(LoadImage, AFailedLoadDoesNotTouchTheKeptResult) {
    TempFile file(plainImage());
    const ImageLoad kept = LoadImage(file.path());
    ASSERT_EQ(kept.status, LoadStatus::Loaded);
    const ImageLoad copy = kept;

    // This image has another product and a boot section, so if the second load wrote into the
    // first result, the comparisons below would show it. The flipped last byte makes it fail the
    // checksum.
    Bytes other = BuildImage({"H8", Filled(50), {{0x1, Filled(3)}}});
    other.back() ^= 0xFF;
    file.Write(other);
    const ImageLoad failed = LoadImage(file.path());
    EXPECT_EQ(failed.status, LoadStatus::ChecksumMismatch);
    EXPECT_EQ(kept.product, copy.product);
    EXPECT_EQ(kept.familyMatch, copy.familyMatch);
    EXPECT_EQ(kept.hasBoot, copy.hasBoot);
    EXPECT_EQ(kept.header.bytes, copy.header.bytes);
}

// Images whose checksum is right but whose download would hang, walk off the
// table or send bytes that were never read.
TEST(LoadImage, InvalidImagesSayWhy) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* reasonPart;
    };
    // Seals after the edit, so the checksum passes and the refusal can only come from the checks
    // on the table.
    const auto edited = [](Bytes image, std::function<void(Bytes&)> edit) {
        edit(image);
        Seal(image);
        return image;
    };
    // In the overflow case 0xFFFFFF00 + 0x200 is 0x100000100; kept in 32 bits it would be 0x100,
    // an end that lies inside the file and would pass. The section in the fixed header covers
    // bytes 0 to 15, all before byte 32, where the payload starts. Fifteen sections would put the
    // last entry at byte 256, behind the table.
    const Case cases[] = {
        {"no sections", [&] { return edited(plainImage(), [](Bytes& b) { Put32(b, 12, 0); }); }, "count 0"},
        {"fifteen sections", [&] { return edited(plainImage(), [](Bytes& b) { Put32(b, 12, 15); }); }, "15"},
        {"boot section alone", [] { return BuildImage({"X", Filled(10), {}}); }, "boot"},
        {"section past the end",
         [&] { return edited(plainImage(), [](Bytes& b) { Put32(b, 48 + 8, Get32(b, 48 + 8) + 1); }); },
         "past the end"},
        {"boot section past the end",
         [&] { return edited(BuildImage({"X", Filled(10), {{1, Filled(2)}}}), [](Bytes& b) { Put32(b, 32, 0x10000); }); },
         "boot section"},
        // A checksum over the header area alone: the sections' bytes are checked by nothing.
        {"sections beyond the checksummed payload",
         [] {
             Bytes image = plainImage();
             // 224 bytes from byte 32 on end at 256, so the checksum covers the table's room of 14
             // entries, while section 0 with its 1500 bytes reaches beyond.
             Seal(image, 224);
             return image;
         },
         "section 0 lies outside the checksummed payload"},
        {"a section in the fixed header, which no checksum covers",
         [&] { return edited(plainImage(), [](Bytes& b) { Put32(b, 48, 0); Put32(b, 56, 16); }); },
         "section 1 lies outside the checksummed payload"},
        {"offset plus length overflows",
         [&] { return edited(plainImage(), [](Bytes& b) { Put32(b, 32, 0xFFFFFF00); Put32(b, 40, 0x200); }); },
         "overflows"},
    };
    for (const auto& c : cases) {
        const ImageLoad load = loadBytes(c.make());
        EXPECT_EQ(load.status, LoadStatus::Invalid) << c.name;
        EXPECT_NE(load.reason.find(c.reasonPart), std::string::npos) << c.name << ": " << load.reason;
        EXPECT_EQ(loadStatusName(load.status), std::string("invalid"));
    }
}

// A section of no bytes sends nothing, so where it points does not matter.
TEST(LoadImage, AnEmptySectionMayPointAnywhere) {
    // Two offsets past the end of the file and one in the fixed header; with a length above 0 each
    // would be refused.
    for (const std::uint32_t offset : {0x7FFFFFF0u, 0xFFFFFFFFu, 0u}) {
        SCOPED_TRACE(offset);
        Bytes image = plainImage();
        Put32(image, 48, offset);
        // Byte 56 is entry 1's length. Entry 0 keeps its 1500 bytes, so there is still data to
        // send.
        Put32(image, 56, 0);
        Seal(image);
        const ImageLoad load = loadBytes(image);
        EXPECT_EQ(load.status, LoadStatus::Loaded) << load.reason;
        EXPECT_TRUE(load.fingerprints);
    }
}

// 14 sections over the same bytes reach the state word's limit without a
// 50 MB file: 49,995 blocks plus End is the most a download can count.
TEST(LoadImage, BlockStepLimitIsExact) {
    // Lengths are whole KiB, so each KiB is exactly one 1024-byte block and the last section sets
    // the total to the block.
    const auto overlapping = [](std::uint32_t lastKiB) {
        Bytes image(256, 0);
        Put32(image, 12, 14);
        for (std::uint32_t i = 0; i < 14; ++i) {
            Put32(image, 32 + 16 * i, 256);
            Put32(image, 32 + 16 * i + 8, (i < 13 ? 3600u : lastKiB) * 1024);
        }
        // Each section starts at 256 and the longest has 3600 KiB, so this much data, some 3.7 MB,
        // holds them all and no section is refused for its range.
        image.resize(256 + 3600 * 1024, 0x33);
        Seal(image);
        return image;
    };
    // 13 sections of 3600 blocks make 46800, which leaves 3195 for the last one here and 3196
    // below, both less than the 3600 KiB in the file.
    const ImageLoad atLimit = loadBytes(overlapping(49995 - 13 * 3600));
    EXPECT_EQ(atLimit.status, LoadStatus::Loaded) << atLimit.reason;
    const ImageLoad overLimit = loadBytes(overlapping(49996 - 13 * 3600));
    EXPECT_EQ(overLimit.status, LoadStatus::Invalid);
    EXPECT_NE(overLimit.reason.find("49996"), std::string::npos) << overLimit.reason;
}

}  // namespace
}  // namespace tavrin
