// SPDX-License-Identifier: MIT
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/command_stop.h"
#include "cli/commands.h"
#include "console/console_display.h"
#include "cli/device_report.h"
#include "engine/exit_codes.h"
#include "console/output_sink.h"
#include "device/expected_firmware.h"
#include "device/virtual_device.h"
#include "engine/manual_reset_event.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// Plays a virtual device on a new pseudo-terminal and judges what was sent to it. The parsed
// options go to runSimulate(), which checks the expected image, the transcript and the output
// directory before it opens the device, prints the device's path, then waits for the end or a stop
// signal. Once the device is stopped, its verdict is printed and the transcript and received
// firmware are completed. The exit code comes from the first that applies: a failed write, a stop
// signal, the verdict.
struct SimulateOptions {
    std::string expect;
    std::string outDir;
    std::string transcript;
};

int runSimulate(const SimulateOptions& o) {
    ConsoleDisplay display(ProcessOutput(), false);
    ManualResetEvent stop;
    // Declared after `stop` and `display`, so it is destroyed first and no signal reaches them
    // once they are gone.
    const StopSignals signals = StopSignalsFor(stop, display);
    std::optional<device::ExpectedFirmware> expected;
    if (!o.expect.empty()) {
        device::ExpectedLoad load = device::ReadExpectedFirmware(o.expect);
        if (!load.ok) {
            display.message(ShownText(load.reason));
            return kExitImageRefused;
        }
        expected = std::move(load.firmware);
    }
    // Refused before the device exists, so nothing is sent to a session whose
    // record cannot be kept.
    std::string error;
    // Declared before the device, whose packet callback refers to it, so that it outlives the
    // device.
    std::unique_ptr<TranscriptWriter> transcript;
    if (!o.transcript.empty()) {
        std::vector<std::string> inputs;
        if (!o.expect.empty()) inputs.push_back(o.expect);
        transcript = TranscriptWriter::Create(o.transcript, inputs, error);
        if (!transcript) {
            display.message(ShownText(error));
            return kExitUsage;
        }
    }
    std::error_code ec;
    // A path that does not exist yet passes; the error_code forms keep a failed query from
    // throwing.
    if (!o.outDir.empty() && std::filesystem::exists(o.outDir, ec) && !std::filesystem::is_directory(o.outDir, ec)) {
        display.message(ShownText(o.outDir) + " exists and is not a directory");
        return kExitUsage;
    }

    device::VirtualDevice::Options options;
    options.keptRecords = 0;  // the transcript takes each record as it comes
    auto device = device::VirtualDevice::Open(
        error,
        [&transcript](const device::PacketRecord& r) {
            if (transcript) transcript->write(r);
        },
        options);
    if (!device) {
        display.message(ShownText(error));
        return kExitOpenFailed;
    }
    display.line(device->portPath());

    // Until End (and a little after it, to catch anything sent after End) or Ctrl-C.
    while (!stop.isSet() && !device->waitForEnd(std::chrono::milliseconds(100))) {
    }
    // The wait is on `stop`, so a signal cuts the grace period short.
    if (!stop.isSet()) stop.waitFor(kGraceAfterEnd);
    device->stop();

    const device::DeviceVerdict verdict = device->verdict();
    int code = kExitOk;
    display.line(VerdictText("", verdict, expected ? &*expected : nullptr, code));
    bool written = true;
    if (transcript && !transcript->finish(error)) {
        display.message(ShownText(error));
        written = false;
    }
    // Tried even when the transcript failed, so one failed write does not cost the other output.
    if (!o.outDir.empty() && !WriteReceivedFirmware(verdict, o.outDir, error)) {
        display.message(ShownText(error));
        written = false;
    }
    // A failed write outranks a cancel: Ctrl-C with a transcript that could not be finished gives
    // kExitUsage, not kExitCancelled.
    if (!written) return kExitUsage;
    if (signals.received()) return kExitCancelled;
    return code;
}

}  // namespace

void AddSimulateCommand(CLI::App& app, int& exitCode) {
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<SimulateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "simulate",
        "Play a device on a new pseudo-terminal (its path is the first line printed) until End (Linux only)");
    cmd->add_option("--expect", options->expect, "Image the device should receive; exit 0 only on a byte-for-byte match")
        ->check(CLI::ExistingFile);
    cmd->add_option("--out", options->outDir,
                    "Directory to write the received boot section and sections into (existing files are replaced, "
                    "anything else there under their names is refused)");
    cmd->add_option("--transcript", options->transcript,
                    "File for one JSON line per packet (replaced when it exists; anything but a regular file is refused)");
    cmd->callback([options, &exitCode] { exitCode = runSimulate(*options); });
}

}  // namespace tavrin::cli
