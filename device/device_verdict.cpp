// SPDX-License-Identifier: MIT
#include "device/device_verdict.h"

#include <cstdio>

#include "protocol/packets.h"
#include "image/crc32.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::device {
namespace {

// Pads to eight hex digits, so 0x1A2B prints as 0x00001A2B. The longest result is ten characters
// and a NUL, which fits in the buffer.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Sums up a run of bytes by place, size and checksum, so that two long runs can be told apart
// without printing them. Serves the boot section and the downloaded sections alike.
std::string bytesLine(const char* label, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    return std::string(label) + hex32(address) + ", " + std::to_string(bytes.size()) + " bytes, crc32 " +
           hex32(Crc32(0, bytes.data(), bytes.size())) + "\n";
}

}  // namespace

const char* devicePathName(DevicePath path) {
    switch (path) {
        case DevicePath::Plain: return "plain";
        case DevicePath::Entry: return "entry";
        case DevicePath::Boot: return "boot";
        // None leaves the switch for the return below it, as would a value outside the enum.
        case DevicePath::None: break;
    }
    return "none";
}

std::string productText(const std::array<std::uint8_t, 16>& productType) {
    std::string text;
    // Sixteen bytes without a NUL are all taken, so a full-length product type needs no
    // terminator.
    for (std::uint8_t c : productType) {
        if (c == 0) break;
        text.push_back(char(c));
    }
    return text;
}

std::string DescribeVerdict(const DeviceVerdict& verdict, const std::vector<std::string>* mismatches) {
    std::string headline;
    // The order matters: a rejected packet outranks differing firmware, whose mismatches are then
    // still listed at the end. A null `mismatches` means nothing was compared and gives "valid";
    // an empty list means a comparison found nothing and gives "match".
    if (!verdict.allValid()) {
        headline = "INVALID: " + std::to_string(verdict.rejectedCount) + " packet(s) rejected";
    } else if (mismatches && !mismatches->empty()) {
        headline = "MISMATCH: the firmware differs from the expected image";
    } else if (mismatches) {
        headline = "match";
    } else {
        headline = "valid";
    }
    std::string text = "verdict: " + headline + "\n";
    text += std::string("path: ") + devicePathName(verdict.path) + (verdict.endReceived ? ", end received" : ", no end") + "\n";
    if (verdict.productType) text += "product: \"" + ShownProductText(productText(*verdict.productType)) + "\"\n";
    // The announced length only decides whether the line appears. The size printed is that of the
    // boot bytes taken, so a boot section cut short shows its smaller size.
    if (verdict.bootLength) text += bytesLine("boot: ", kBootLoadAddress, verdict.boot);
    if (verdict.downloadTotal) text += "size announced: " + std::to_string(*verdict.downloadTotal) + "\n";
    for (std::size_t i = 0; i < verdict.sections.size(); ++i) {
        // Sections count from 1 here, as in CompareWithExpected, so its mismatch lines name the
        // same sections. Packet indexes below count from 0.
        const std::string label = "section " + std::to_string(i + 1) + ": ";
        text += bytesLine(label.c_str(), verdict.sections[i].address, verdict.sections[i].bytes);
    }
    if (verdict.testCodes > 0) text += "test codes: " + std::to_string(verdict.testCodes) + "\n";
    text += "packets: " + std::to_string(verdict.packets) + ", rejected: " + std::to_string(verdict.rejectedCount) + "\n";
    for (const PacketRecord& r : verdict.rejected) {
        text += "rejected #" + std::to_string(r.index) + " " + packetKindName(r.kind) + ": " + r.rejection + "\n";
    }
    // The count may exceed the capped list: 25 rejections with 20 listed leave 5 more. The test
    // also keeps the unsigned subtraction from wrapping.
    if (verdict.rejectedCount > verdict.rejected.size()) {
        text += "rejected: " + std::to_string(verdict.rejectedCount - verdict.rejected.size()) +
                " more packet(s) not listed\n";
    }
    if (mismatches) {
        for (const std::string& m : *mismatches) text += "mismatch: " + m + "\n";
    }
    return text;
}

}  // namespace tavrin::device
