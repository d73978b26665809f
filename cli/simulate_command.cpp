#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/commands.h"
#include "cli/console_signals.h"
#include "engine/manual_reset_event.h"
#include "cli/device_report.h"
#include "cli/exit_codes.h"
#include "device/expected_firmware.h"
#include "device/transcript.h"
#include "device/virtual_device.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

struct SimulateOptions {
    std::string expect;
    std::string outDir;
    std::string transcript;
};

int runSimulate(const SimulateOptions& o) {
    std::optional<device::ExpectedFirmware> expected;
    if (!o.expect.empty()) {
        device::ExpectedLoad load = device::ReadExpectedFirmware(o.expect);
        if (!load.ok) {
            std::cerr << ShownText(load.reason) << "\n";
            return kExitImageRefused;
        }
        expected = std::move(load.firmware);
    }
    std::unique_ptr<TranscriptWriter> transcript;
    if (!o.transcript.empty()) {
        transcript = TranscriptWriter::Create(o.transcript);
        if (!transcript) {
            std::cerr << ShownText(o.transcript) << ": cannot be written\n";
            return kExitUsage;
        }
    }

    ManualResetEvent stop;
    StopSignals signals([&stop] { stop.set(); });
    std::string error;
    device::VirtualDevice::Options options;
    options.keptRecords = 0;  // the transcript takes each record as it comes
    auto device = device::VirtualDevice::Open(
        error,
        [&transcript](const device::PacketRecord& r) {
            if (transcript) transcript->write(r);
        },
        options);
    if (!device) {
        std::cerr << error << "\n";
        return kExitOpenFailed;
    }
    std::cout << device->portPath() << std::endl;

    // Until End (and a little after it, to catch anything sent after End) or Ctrl-C.
    while (!stop.isSet() && !device->waitForEnd(std::chrono::milliseconds(100))) {
    }
    if (!stop.isSet()) stop.waitFor(kGraceAfterEnd);
    device->stop();

    const device::DeviceVerdict verdict = device->verdict();
    const int code = ReportDeviceVerdict(verdict, expected ? &*expected : nullptr, std::cout);
    if (!o.outDir.empty() && !WriteReceivedFirmware(verdict, o.outDir, std::cerr)) return kExitUsage;
    if (signals.received()) return kExitCancelled;
    return code;
}

}  // namespace

void AddSimulateCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<SimulateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "simulate",
        "Play a device on a new pseudo-terminal (its path is the first line printed) until End (Linux only)");
    cmd->add_option("--expect", options->expect, "Image the device should receive; exit 0 only on a byte-for-byte match")
        ->check(CLI::ExistingFile);
    cmd->add_option("--out", options->outDir, "Directory to write the received boot section and sections into");
    cmd->add_option("--transcript", options->transcript, "File for one JSON line per packet");
    cmd->callback([options, &exitCode] { exitCode = runSimulate(*options); });
}

}  // namespace tavrin::cli
