// SPDX-License-Identifier: MIT
#pragma once
// What the command line shows and writes of a virtual device's session.

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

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

// The same as one text under `heading` (none when empty), without the last line's end, for a
// display that writes whole lines; `code` gets the exit code it earns.
std::string VerdictText(const std::string& heading, const device::DeviceVerdict& verdict,
                        const device::ExpectedFirmware* expected, int& code);

// boot.bin and section-<n>-<address>.bin in `dir` (created when missing),
// each written as `pack -o` writes an image: into a temporary file renamed
// over the name, and refused when the name is something other than a
// regular file (a planted symlink is neither followed nor replaced). False,
// and why in `error`, at the first file that cannot be written.
bool WriteReceivedFirmware(const device::DeviceVerdict& verdict, const std::string& dir, std::string& error);

// Transcript lines as packets arrive, each flushed, so the file can be
// followed; times count from the first packet. The file is opened by
// OpenGrowingFile after OutputRefusal.
class TranscriptWriter {
public:
    // Nothing, and why in `error`, when `path` is refused or cannot be made;
    // `inputs` are files it must not be.
    static std::unique_ptr<TranscriptWriter> Create(const std::string& path, const std::vector<std::string>& inputs,
                                                    std::string& error);
    ~TranscriptWriter();
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;
    void write(const device::PacketRecord& record);
    // Closes the file; false, and why in `error`, when any write failed.
    bool finish(std::string& error);

private:
    TranscriptWriter(std::string path, std::FILE* file) : path_(std::move(path)), file_(file) {}

    std::string path_;
    std::mutex mutex_;
    std::FILE* file_;
    bool failed_ = false;
    bool started_ = false;
    device::DeviceTime::TimePoint origin_{};
};

}  // namespace tavrin::cli
