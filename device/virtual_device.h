// SPDX-License-Identifier: MIT
#pragma once
// The virtual device: a pseudo-terminal whose far end plays the device. The
// program under test opens portPath() as its serial port; a thread here reads
// every byte as it arrives, notes the line setting the port had at that
// moment (the master shows the slave's setting) and passes the bytes through
// the framer to a device session.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/device_session.h"
#include "device/packet_framer.h"

namespace tavrin::device {

struct VirtualDeviceOptions {
    DeviceTime::Duration silence = std::chrono::milliseconds(10);
    // Covers how late bytes may reach this process on a busy machine: the
    // kernel hands pty bytes over from a worker thread, a few ms late under
    // load. A packet seen later than that is recognised by its own long gap
    // (see DeviceSession). A sender that leaves out a delay or a block's wire
    // time is early by far more.
    DeviceTime::Duration gapTolerance = std::chrono::milliseconds(5);
    // How late a download's first packet may have been seen: it comes while
    // the sender is starting up, and nothing before it shows the delay.
    DeviceTime::Duration lateSighting = std::chrono::milliseconds(25);
    bool keepBytes = false;  // keep every byte received, for receivedBytes()
    // Records records() keeps, from the first packet on: a download of a
    // 1 MiB image fits; the verdict and the observer see every packet anyway.
    std::size_t keptRecords = 1100;
};

class VirtualDevice {
public:
    using Options = VirtualDeviceOptions;
    using PacketObserver = std::function<void(const PacketRecord&)>;

    // Opens a pseudo-terminal and starts listening; nullptr and `error` when
    // the system gives none. Returns once the listening thread is running at
    // its priority, so that the first bytes sent are timed as they arrive. `observer`, when set, sees every packet as the
    // device judged it, on the listening thread.
    static std::unique_ptr<VirtualDevice> Open(std::string& error, PacketObserver observer = {}, Options options = {});
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    const std::string& portPath() const { return path_; }

    // True once End has arrived (taken or not) within `timeout`.
    bool waitForEnd(DeviceTime::Duration timeout);
    // True once `count` packets have arrived within `timeout`.
    bool waitForPackets(std::size_t count, DeviceTime::Duration timeout);
    // Ends listening; a packet still arriving is taken as it stands.
    void stop();

    DeviceVerdict verdict() const;
    // The first Options::keptRecords packets as the device judged them.
    std::vector<PacketRecord> records() const;
    std::uint64_t bytesReceived() const;
    // Every byte in arrival order; empty unless Options::keepBytes.
    std::vector<std::uint8_t> receivedBytes() const;

private:
    VirtualDevice(int master, int slave, int wake, std::string path, PacketObserver observer, Options options);
    void listen();
    void take(std::vector<ReceivedPacket>& packets);

    int master_;
    int slave_;  // held open so the master never sees a hang-up between the program's opens
    int wake_;
    std::string path_;
    PacketObserver observer_;
    Options options_;
    PacketFramer framer_;  // listening thread only

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    DeviceSession session_;
    std::vector<PacketRecord> records_;
    std::uint64_t bytes_ = 0;
    std::vector<std::uint8_t> kept_;
    bool listening_ = true;
    bool ready_ = false;  // the listening thread runs at its priority
    std::thread thread_;
};

}  // namespace tavrin::device
