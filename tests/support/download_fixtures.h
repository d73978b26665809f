// SPDX-License-Identifier: MIT
#pragma once
// What the download tests run with: a small image and a virtual device to
// send it to.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/virtual_device.h"
#include "support/image_builder.h"

namespace tavrin::testcli {

// Not of the entry family and without a boot section: the shortest download;
// its first packet goes out at once, the next a second later.
inline testimage::Bytes PlainImage() {
    return testimage::BuildImage({"PLAIN", std::nullopt, {{0x08010000, testimage::Filled(700)}}});
}

inline std::unique_ptr<device::VirtualDevice> OpenVirtualDevice() {
    std::string error;
    auto device = device::VirtualDevice::Open(error);
    EXPECT_TRUE(device) << error;
    return device;
}

}  // namespace tavrin::testcli
