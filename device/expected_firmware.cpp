#include "device/expected_firmware.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/packets.h"
#include "image/image_header.h"
#include "image/product_family.h"

namespace tavrin::device {
namespace {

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
    std::ifstream in(imagePath, std::ios::binary);
    if (!in) {
        load.reason = imagePath + ": cannot be read";
        return load;
    }
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < kHeaderSize) {
        load.reason = imagePath + ": shorter than its header";
        return load;
    }
    ImageHeader header;
    std::copy_n(file.begin(), kHeaderSize, header.bytes.begin());
    const std::uint32_t count = header.sectionCount();
    ExpectedFirmware& fw = load.firmware;
    fw.hasBoot = header.hasBootSection();
    std::copy_n(header.productType(), 16, fw.productType.begin());
    fw.path = fw.hasBoot ? DevicePath::Boot : ProductFamily(fw.productType.data()) ? DevicePath::Entry : DevicePath::Plain;
    const std::uint32_t first = fw.hasBoot ? 1 : 0;
    if (count <= first || count > kMaxSections) {
        load.reason = imagePath + ": section count " + std::to_string(count) + " cannot be downloaded";
        return load;
    }
    auto inFile = [&](const SectionEntry& e) { return std::uint64_t(e.fileOffset) + e.length <= file.size(); };
    if (fw.hasBoot) {
        const SectionEntry boot = header.section(0);
        if (!inFile(boot)) {
            load.reason = imagePath + ": the boot section lies outside the file";
            return load;
        }
        fw.boot.assign(file.begin() + boot.fileOffset, file.begin() + boot.fileOffset + boot.length);
    }
    fw.downloadTotal = header.payloadLength() - (fw.hasBoot ? header.section(0).length : 0);

    SectionAssembler assembler;
    for (std::uint32_t i = first; i < count; ++i) {
        const SectionEntry e = header.section(i);
        if (!inFile(e)) {
            load.reason = imagePath + ": section " + std::to_string(i) + " lies outside the file";
            return load;
        }
        // An empty first section is passed over; any later one goes out as a block without data.
        if (e.length == 0) {
            if (i != first) assembler.add(e.address, nullptr, 0);
            continue;
        }
        for (std::uint32_t sent = 0; sent < e.length;) {
            const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(kMaxBlockData), e.length - sent);
            assembler.add(e.address + sent, file.data() + e.fileOffset + sent, n);
            sent += n;
        }
    }
    fw.sections = assembler.sections();
    load.ok = true;
    return load;
}

std::vector<std::string> CompareWithExpected(const DeviceVerdict& verdict, const ExpectedFirmware& expected) {
    std::vector<std::string> out;
    if (!verdict.endReceived) out.push_back("the download did not reach its end");
    if (verdict.path != expected.path) {
        out.push_back(std::string("came in on the ") + devicePathName(verdict.path) + " path, expected " +
                      devicePathName(expected.path));
    }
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
    const std::size_t common = std::min(verdict.sections.size(), expected.sections.size());
    for (std::size_t i = 0; i < common; ++i) {
        const ReceivedSection& got = verdict.sections[i];
        const ReceivedSection& want = expected.sections[i];
        const std::string label = "section " + std::to_string(i + 1) + ": ";
        if (got.address != want.address) out.push_back(label + "address differs");
        const std::string d = firstDifference(got.bytes, want.bytes);
        if (!d.empty()) out.push_back(label + d);
    }
    return out;
}

}  // namespace tavrin::device
