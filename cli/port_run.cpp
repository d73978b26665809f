// SPDX-License-Identifier: MIT
#include "cli/port_run.h"

#include "cli/device_report.h"
#include "device/expected_firmware.h"
#include "engine/exit_codes.h"
#include "tavrin_version.h"
#include "text/shown_text.h"

namespace tavrin::cli {

// Takes one port's run from its checked image to its recorded end. A download calls TakeImage
// first; then come Start, Following until it returns false, and Finish. They share end_: a refused
// or called-off start sets it at once, otherwise Finish takes it from the session. The records'
// warning callback holds `display` by reference, so the display must outlive them.
RunRecords CommandRecords(const HistoryOptions& options, ConsoleDisplay& display) {
    return RunRecords({.frontEnd = "cli", .station = "", .toolVersion = kVersion, .tag = options.tag},
                      ChooseHistory(options),
                      [&display](const std::string& text) { display.message("tavrin-cli: " + ShownText(text)); });
}

// The session gets references to the view and the port, so both members must stay declared before
// session_: they are then built first and destroyed last.
PortRun::PortRun(RunKind kind, std::unique_ptr<PortView> view, std::unique_ptr<SerialPort> port, Clock& clock,
                 RunRecords* records)
    : kind_(kind), view_(std::move(view)), port_(std::move(port)), session_(*view_, *port_, clock, records) {}

ImageLoad PortRun::TakeImage(const std::string& image, const ImageLoad& checked) {
    const ImageLoad load = session_.UseCheckedImage(image, checked);
    view_->imageChecked(image, load, session_.plan());
    return load;
}

void PortRun::Start(const DownloadTarget& target, bool stopped) {
    if (stopped) {
        // With end_ set, Finish does not wait for a run that never began.
        end_ = EndWithoutRun(kind_, Outcome::Cancelled);
        session_.RefuseStart(target.given, target.portName, *end_);
        return;
    }
    StartResult start = kind_ == RunKind::Download ? session_.StartDownload(target.given, target.portName)
                                                   : session_.StartTest(target.given, target.portName);
    started_ = start.started;
    if (!start.started) end_ = std::move(start.refusal);
}

bool PortRun::Following(bool stopped) {
    // A cancelled run can stay busy for a while, so the command keeps calling until this returns
    // false.
    if (stopped && session_.IsBusy()) session_.Cancel();
    if (!session_.IsBusy()) return false;
    session_.Refresh();
    return true;
}

void PortRun::HearDevice(device::VirtualDevice& dev, const std::string& image, bool labelled,
                         const DownloadTarget& target) {
    int verdictCode = kExitOk;
    if (kind_ == RunKind::Test) {
        dev.waitForPackets(1, kGraceAfterEnd);
        dev.stop();
        view_->report(VerdictText("virtual device on " + dev.portPath(), dev.verdict(), nullptr, verdictCode));
        // The verdict can only spoil a success; a run that failed keeps its own exit code.
        if (end_->exitCode == kExitOk) end_->exitCode = verdictCode;
        return;
    }
    // After a failed run the device's end is not waited for, which spares the grace period.
    if (end_->exitCode == kExitOk) dev.waitForEnd(kGraceAfterEnd);
    dev.stop();
    const device::ExpectedLoad expected = device::ReadExpectedFirmware(image);
    const std::string heading = labelled ? target.label + ": its virtual device" : "virtual device on " + dev.portPath();
    view_->report(VerdictText(heading, dev.verdict(), expected.ok ? &expected.firmware : nullptr, verdictCode));
    // An image that cannot be read back for the comparison also fails the run, even with a good
    // verdict. The outcome stays as it was; only the code and the reason change.
    if (end_->exitCode == kExitOk && (verdictCode != kExitOk || !expected.ok)) {
        end_->exitCode = kExitDeviceRefused;
        end_->reason = "the virtual device did not receive the image intact";
    }
}

const RunEnd& PortRun::Finish(DownloadTarget& target, const std::string& image, bool labelled) {
    if (!end_) end_ = session_.Wait();
    // A test that never started has nothing for the device to judge.
    if (target.device && (kind_ == RunKind::Download || started_)) HearDevice(*target.device, image, labelled, target);
    view_->finished(*end_);
    session_.End(*end_);
    // The reference points into end_, so it is valid only while this PortRun lives.
    return *end_;
}

}  // namespace tavrin::cli
