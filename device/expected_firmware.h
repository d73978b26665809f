// SPDX-License-Identifier: MIT
#pragma once
// What a download of an image must deliver to the device, read straight from
// the image file, and the differences between that and what a device got.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_verdict.h"

namespace tavrin::device {

struct ExpectedFirmware {
    std::array<std::uint8_t, 16> productType{};
    DevicePath path = DevicePath::Plain;
    bool hasBoot = false;
    std::vector<std::uint8_t> boot;
    std::uint32_t downloadTotal = 0;
    std::vector<ReceivedSection> sections;  // put together as the device puts blocks together
};

struct ExpectedLoad {
    bool ok = false;
    std::string reason;  // why the image cannot say what to expect
    ExpectedFirmware firmware;
};

ExpectedLoad ReadExpectedFirmware(const std::string& imagePath);

// Empty when the device received exactly the expected firmware.
std::vector<std::string> CompareWithExpected(const DeviceVerdict& verdict, const ExpectedFirmware& expected);

}  // namespace tavrin::device
