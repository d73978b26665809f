// SPDX-License-Identifier: MIT
#pragma once
// What the device received in one session, judged packet by packet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/packet_record.h"
#include "device/section_assembler.h"

namespace tavrin::device {

// Which way the download came in, told by its first packet.
enum class DevicePath { None, Plain, Entry, Boot };
const char* devicePathName(DevicePath path);  // "none", "plain", "entry", "boot"

struct DeviceVerdict {
    DevicePath path = DevicePath::None;
    bool endReceived = false;
    std::size_t testCodes = 0;
    std::optional<std::array<std::uint8_t, 16>> productType;
    std::optional<std::uint32_t> bootLength;     // as the boot size packet announced it
    std::vector<std::uint8_t> boot;              // boot blocks taken, in order
    std::optional<std::uint32_t> downloadTotal;  // as the size packet announced it
    std::vector<ReceivedSection> sections;
    std::size_t packets = 0;
    std::size_t rejectedCount = 0;
    // The first kListedRejections rejected packets; a line full of garbage
    // must not make the verdict as large as the garbage.
    std::vector<PacketRecord> rejected;

    bool allValid() const { return rejectedCount == 0; }
};

// The product type up to its first NUL.
std::string productText(const std::array<std::uint8_t, 16>& productType);

// The verdict for people: a headline, then one line per item, the product
// escaped (it is the device's bytes). `mismatches` are the differences from
// an expected image (nullptr when none was given).
std::string DescribeVerdict(const DeviceVerdict& verdict, const std::vector<std::string>* mismatches);

}  // namespace tavrin::device
