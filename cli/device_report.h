#pragma once
// What the command line shows and writes of a virtual device's session.

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "device/device_verdict.h"
#include "device/expected_firmware.h"

namespace tavrin::cli {

// How long the device listens after End for anything sent after it.
inline constexpr std::chrono::milliseconds kGraceAfterEnd{300};

// Prints the verdict (compared with `expected` when given) and returns the
// exit code it earns: 0 when every packet was taken and, with an expected
// image, the firmware matches; kExitDeviceRefused otherwise.
int ReportDeviceVerdict(const device::DeviceVerdict& verdict, const device::ExpectedFirmware* expected,
                        std::ostream& out);

// boot.bin and section-<n>-<address>.bin in `dir` (created when missing).
bool WriteReceivedFirmware(const device::DeviceVerdict& verdict, const std::string& dir, std::ostream& errors);

// Transcript lines as packets arrive; times count from the first packet.
class TranscriptWriter {
public:
    static std::unique_ptr<TranscriptWriter> Create(const std::string& path);
    void write(const device::PacketRecord& record);

private:
    std::mutex mutex_;
    std::ofstream file_;
    bool started_ = false;
    device::DeviceTime::TimePoint origin_{};
};

}  // namespace tavrin::cli
