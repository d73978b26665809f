// SPDX-License-Identifier: MIT
// The virtual device plays the device on a pseudo-terminal, which Windows
// does not have: here it only says so, to `simulate` and `download --port
// virtual`. No device is ever made, so the rest is never reached.
#include "device/virtual_device.h"

namespace tavrin::device {

std::unique_ptr<VirtualDevice> VirtualDevice::Open(std::string& error, PacketObserver, Options) {
    error = "the virtual device (simulate, download --port virtual) runs on Linux only";
    return nullptr;
}

VirtualDevice::~VirtualDevice() = default;
void VirtualDevice::stop() {}
bool VirtualDevice::waitForEnd(DeviceTime::Duration) { return false; }
bool VirtualDevice::waitForPackets(std::size_t, DeviceTime::Duration) { return false; }
DeviceVerdict VirtualDevice::verdict() const { return {}; }

}  // namespace tavrin::device
