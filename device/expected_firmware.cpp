// SPDX-License-Identifier: MIT
#include "device/expected_firmware.h"

#include <algorithm>
#include <array>
#include <optional>

#include "device/download_capacity.h"
#include "image/regular_file.h"
#include "protocol/download_states.h"
#include "protocol/packets.h"
#include "image/block_walk.h"
#include "image/image_header.h"
#include "image/product_family.h"

namespace tavrin::device {
namespace {

// Returns an empty string when both runs are equal. Sizes are compared first because std::mismatch
// below is bounded only by the end of `got` and would read past a shorter `want`. Offsets count
// from 0: {1, 2, 3} against {1, 9, 3} differs at byte 1.
std::string firstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    if (got.size() != want.size()) {
        return std::to_string(got.size()) + " bytes received, " + std::to_string(want.size()) + " expected";
    }
    const auto where = std::mismatch(got.begin(), got.end(), want.begin());
    if (where.first == got.end()) return "";
    return "differs at byte " + std::to_string(where.first - got.begin());
}

}  // namespace

ExpectedLoad ReadExpectedFirmware(const std::string& imagePath) {
    ExpectedLoad load;
    // Returns a copy of `load` with `ok` still false. Its firmware may be partly filled by then,
    // so a caller must look at `ok` before using it.
    auto refuse = [&](const std::string& why) {
        load.reason = imagePath + ": " + why;
        return load;
    };
    std::string why;
    const std::optional<RegularFile> file = RegularFile::Open(imagePath, why);
    if (!file) return refuse(why);
    // As the loader reads it: a short file leaves the rest of the header zero.
    ImageHeader header;
    file->readAt(0, header.bytes.data(), kHeaderSize);
    const std::uint32_t count = header.sectionCount();
    ExpectedFirmware& fw = load.firmware;
    fw.hasBoot = header.hasBootSection();
    std::copy_n(header.productType(), 16, fw.productType.begin());
    // A boot section decides the path by itself; the product family is consulted only without one,
    // and picks Entry when there is a family and Plain otherwise.
    fw.path = fw.hasBoot ? DevicePath::Boot : ProductFamily(fw.productType.data()) ? DevicePath::Entry : DevicePath::Plain;
    const std::uint32_t first = FirstBlockCursor(header).section;
    // At least one section must remain from `first` on, so an image with nothing but a boot
    // section before it is refused too. The upper limit also bounds the section loop below.
    if (count <= first || count > kMaxSections) {
        return refuse("section count " + std::to_string(count) + " cannot be downloaded");
    }
    // Only the sections' own bytes are read, and no more of them than a
    // download can carry: padding or a huge table costs nothing.
    if (!CountBlockSteps(header, std::uint32_t(state::kMaxBlockSteps))) {
        return refuse("more blocks than a download can count");
    }
    // A section of no bytes reads nothing, wherever it points.
    auto inFile = [&](const SectionEntry& e) {
        // The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 is 0x100000010, which 32
        // bits would wrap to 0x10 and let through. A section may end exactly at the end of the
        // file.
        return e.length == 0 || std::uint64_t(e.fileOffset) + e.length <= file->size();
    };
    if (fw.hasBoot) {
        const SectionEntry boot = header.section(0);
        if (!inFile(boot)) return refuse("the boot section lies outside the file");
        // Must come before the resize, so that a length taken from the header cannot ask for more
        // memory than a download's worth.
        if (boot.length > kMaxCarriedBytes) return refuse("the boot section is larger than a download can carry");
        fw.boot.resize(boot.length);
        // The range was checked against the file's size above, so a short read here means the file
        // no longer has those bytes.
        if (file->readAt(boot.fileOffset, fw.boot.data(), boot.length) != boot.length) return refuse("changed while read");
    }
    // The boot section is announced by its own size packet and is left out of this total: a
    // payload of 5000 bytes with a boot section of 1000 gives 4000.
    fw.downloadTotal = header.payloadLength() - (fw.hasBoot ? header.section(0).length : 0);

    // Every section is checked, even an empty first one no block ever names.
    for (std::uint32_t i = first; i < count; ++i) {
        if (!inFile(header.section(i))) return refuse("section " + std::to_string(i) + " lies outside the file");
    }
    // Put together from the blocks the sequencer sends, 0-count blocks included.
    SectionAssembler assembler;
    std::array<std::uint8_t, kMaxBlockData> block;
    // Each step carries the cursor for the next one, and the walk ends at the first step that is
    // not a block. The block count checked above limits how long it runs.
    for (BlockStep step = NextBlock(header, FirstBlockCursor(header)); step.kind == BlockStepKind::Block;
         step = NextBlock(header, step.next)) {
        if (file->readAt(step.fileOffset, block.data(), step.count) != step.count) return refuse("changed while read");
        assembler.add(step.address, block.data(), step.count);
    }
    fw.sections = assembler.sections();
    // Set only after every check and read has succeeded; each early return leaves it false.
    load.ok = true;
    return load;
}

// Gathers all differences instead of stopping at the first, one string each, which DescribeVerdict
// prints as mismatch lines. Rejected packets are not looked at here: a download may match and
// still be reported as invalid.
std::vector<std::string> CompareWithExpected(const DeviceVerdict& verdict, const ExpectedFirmware& expected) {
    std::vector<std::string> out;
    if (!verdict.endReceived) out.push_back("the download did not reach its end");
    if (verdict.path != expected.path) {
        out.push_back(std::string("came in on the ") + devicePathName(verdict.path) + " path, expected " +
                      devicePathName(expected.path));
    }
    // An absent optional is unequal to any value, so a product type that never arrived is reported
    // here as well. The announced size below works the same way.
    if (verdict.productType != expected.productType) out.push_back("product type differs");
    if (expected.hasBoot) {
        const std::string d = firstDifference(verdict.boot, expected.boot);
        if (!d.empty()) out.push_back("boot section: " + d);
    }
    if (verdict.downloadTotal != expected.downloadTotal) {
        out.push_back("size announced " + (verdict.downloadTotal ? std::to_string(*verdict.downloadTotal) : "never") +
                      ", expected " + std::to_string(expected.downloadTotal));
    }
    if (verdict.sections.size() != expected.sections.size()) {
        out.push_back(std::to_string(verdict.sections.size()) + " sections received, " +
                      std::to_string(expected.sections.size()) + " expected");
    }
    // Only sections present on both sides are compared one by one. With 3 received and 5 expected,
    // the first 3 are checked and the other 2 show only in the count line above.
    const std::size_t common = std::min(verdict.sections.size(), expected.sections.size());
    for (std::size_t i = 0; i < common; ++i) {
        const ReceivedSection& got = verdict.sections[i];
        const ReceivedSection& want = expected.sections[i];
        const std::string label = "section " + std::to_string(i + 1) + ": ";
        // Address and contents are tested separately, so one section can add two lines.
        if (got.address != want.address) out.push_back(label + "address differs");
        const std::string d = firstDifference(got.bytes, want.bytes);
        if (!d.empty()) out.push_back(label + d);
    }
    return out;
}

}  // namespace tavrin::device
