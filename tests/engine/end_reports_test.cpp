// SPDX-License-Identifier: MIT
// Every run that starts is reported ended exactly once, last, with the exit
// code and the bytes the device got; a refused start is returned and never
// reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/download_plan.h"
#include "engine/exit_codes.h"
#include "protocol/download_states.h"
#include "support/engine_rig.h"

namespace tavrin::testing {
namespace {

TestImageSpec BootImage() { return {"VORTA M1", Pattern(1030), {{0x08010000, Pattern(1500)}, {0x20000000, Pattern(3)}}}; }
// The 3000 bytes go out as blocks of 1024, 1024 and 952, which leaves data unsent when a case
// stops the run after the first block.
TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(3000)}}}; }

struct EndCase {
    const char* name;
    TestImageSpec (*image)();
    // Starts the run and brings it to its end; the rig's clock runs free after.
    std::function<void(EngineRig&)> run;
    Outcome outcome;
    const char* message;
    int exitCode;
    // Bytes the device got: every image byte, or those of the first main block.
    enum class Sent { All, None, FirstBlock } sent;
    // The port failure's portable cause, and the port's words for it.
    const char* reasonCode = "";
    const char* reason = "";
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

void Download(EngineRig& rig) { ASSERT_TRUE(rig.Start().started); }
void Test(EngineRig& rig) { ASSERT_TRUE(rig.StartTest().started); }
// Stops the worker before the second main block, with the first sent.
void AfterFirstBlock(EngineRig& rig) {
    // Held before the start, so that the worker cannot run on past the wait the case wants to stop
    // at.
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock + 1));
}
void Resume(EngineRig& rig) {
    // The hold goes first; releasing the current wait while it is still on would stop the worker
    // again at its next wait.
    rig.clock.hold(false);
    rig.clock.release();
}

class EndReport : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndReport, ComesOnceLastWithItsCodeAndTheBytesSent) {
    const EndCase& c = GetParam();
    EngineRig rig(c.image());
    const DownloadPlan plan = rig.plan;
    c.run(rig);
    const RunEnd waited = rig.engine.WaitUntilIdle();

    const std::vector<RunEnd> ends = rig.window.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(rig.window.log().back(), std::string("end ") + OutcomeName(c.outcome)) << "reports after the end";
    const RunEnd& end = ends.front();
    EXPECT_EQ(end.outcome, c.outcome);
    EXPECT_EQ(end.message, c.message);
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_EQ(end.reasonCode, c.reasonCode);
    // A FileError carries words that the case table leaves out, so `reason` is not compared for
    // it; `reasonCode` still is, and is empty.
    if (c.outcome != Outcome::FileError) {
        EXPECT_EQ(end.reason, c.reason);
    }
    EXPECT_EQ(waited.outcome, end.outcome);
    EXPECT_EQ(waited.bytesSent, end.bytesSent);
    // The count is of image data, not of bytes on the wire: the signature, size and start packets
    // before the first block add nothing, and neither does a block whose write failed.
    switch (c.sent) {
        case EndCase::Sent::All: EXPECT_EQ(end.bytesSent, plan.bootLength + plan.dataBytes); break;
        case EndCase::Sent::None: EXPECT_EQ(end.bytesSent, 0u); break;
        case EndCase::Sent::FirstBlock: EXPECT_EQ(end.bytesSent, 1024u); break;
    }
    EXPECT_FALSE(rig.port.claimed());

    // The next run is reported on its own.
    rig.image->write(BuildTestImage(c.image()));
    // The file is written back first because image_changed leaves other bytes under the path,
    // which the check at the start would refuse. This second run is a full download even where the
    // first was a test.
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    EXPECT_EQ(rig.window.ends().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EndReport,
    ::testing::Values(
        EndCase{"plain_complete", PlainImage, Download, Outcome::Complete, "Download Complete!", kExitOk,
                EndCase::Sent::All},
        EndCase{"boot_complete", BootImage, Download, Outcome::Complete, "Download Complete!", kExitOk,
                EndCase::Sent::All},
        EndCase{"test_complete", PlainImage, Test, Outcome::Complete, "Send Test Code !", kExitOk,
                EndCase::Sent::None},
        EndCase{"cancelled",
                PlainImage,
                [](EngineRig& rig) {
                    AfterFirstBlock(rig);
                    // Called with the worker still held before the second block, so the count is
                    // exactly 1024; resuming first could let more blocks go out.
                    rig.engine.Cancel();
                    Resume(rig);
                },
                Outcome::Cancelled, "cancelled", kExitCancelled, EndCase::Sent::FirstBlock},
        EndCase{"reopen_fails",
                PlainImage,
                [](EngineRig& rig) {
                    // The first open is the start's own, and failing that would refuse the start
                    // instead of ending a run. The second comes once the run has started, when the
                    // port is reopened for the signature.
                    rig.port.failOpen(2);
                    Download(rig);
                },
                Outcome::OpenFailed, "Open CommPort Fail", kExitOpenFailed, EndCase::Sent::None, "not_found",
                "COM1: No such file or directory"},
        EndCase{"write_fails",
                PlainImage,
                [](EngineRig& rig) {
                    AfterFirstBlock(rig);
                    // Counted from this call: the packets already sent do not matter, and 1 is the
                    // second block.
                    rig.port.failWrite(1);
                    Resume(rig);
                },
                Outcome::WriteFailed, "Write CommPort Fail", kExitWriteFailed, EndCase::Sent::FirstBlock, "io_error",
                "COM1: Input/output error"},
        EndCase{"test_write_fails",
                PlainImage,
                [](EngineRig& rig) {
                    rig.port.failWrite(1);
                    Test(rig);
                },
                Outcome::WriteFailed, "Write CommPort Fail", kExitWriteFailed, EndCase::Sent::None, "io_error",
                "COM1: Input/output error"},
        EndCase{"hung_up",
                PlainImage,
                [](EngineRig& rig) {
                    AfterFirstBlock(rig);
                    rig.port.hangUp();
                    Resume(rig);
                },
                Outcome::WriteFailed, "Write CommPort Fail", kExitWriteFailed, EndCase::Sent::FirstBlock, "not_found",
                "COM1: the device has gone (the line hung up)"},
        EndCase{"image_changed",
                PlainImage,
                [](EngineRig& rig) {
                    AfterFirstBlock(rig);
                    // Same product and length but other data, so the second block no longer
                    // matches what was checked. A run that ends this way has kExitWriteFailed,
                    // whereas a start refused with the same outcome over a bad image has
                    // kExitImageRefused.
                    rig.image->write(BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, Pattern(3000, 7)}}}));
                    Resume(rig);
                },
                Outcome::FileError, "文件出错", kExitWriteFailed, EndCase::Sent::FirstBlock}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndReport, ARefusedStartIsReturnedAndNeverReported) {
    EngineRig rig(PlainImage());
    rig.port.failClaim("in use by process 4242");
    const StartResult download = rig.Start();
    rig.port.failClaim("in use by process 4242");
    const StartResult test = rig.StartTest();
    // With no port there is nothing to claim, so the refusal has its own reason and an empty code,
    // though outcome, message and exit code match those of a failed claim.
    rig.window.selectPort(std::nullopt);
    const StartResult noPort = rig.Start();
    for (const StartResult* start : {&download, &test, &noPort}) {
        EXPECT_FALSE(start->started);
        EXPECT_EQ(start->refusal.outcome, Outcome::OpenFailed);
        EXPECT_EQ(start->refusal.message, "Open CommPort Fail");
        EXPECT_EQ(start->refusal.exitCode, kExitOpenFailed);
        EXPECT_EQ(start->refusal.bytesSent, 0u);
    }
    EXPECT_EQ(download.refusal.reason, "COM1: in use by process 4242");
    EXPECT_EQ(download.refusal.reasonCode, "busy");
    EXPECT_EQ(noPort.refusal.reasonCode, "");
    EXPECT_EQ(noPort.refusal.reason, "No port is selected.");
    EXPECT_EQ(test.refusal.kind, RunKind::Test);
    EXPECT_TRUE(rig.window.log().empty());
}

TEST(EndReport, AnEngineDestroyedWhileRunningStillReportsItsEndOnce) {
    // Built by hand instead of with EngineRig, so that the engine can be destroyed while the
    // window and the port live on to be examined. They are declared before it because it uses them
    // until its destructor is done.
    VirtualClock time;
    GatedClock clock{time};
    FakeSerialPort port{&time};
    RecordingWindow window;
    TempImageFile image(BuildTestImage(PlainImage()));
    auto engine = std::make_unique<DownloadEngine>(window, port, clock);
    ASSERT_EQ(engine->LoadImageFile(image.path()).status, LoadStatus::Loaded);
    clock.hold(true);
    ASSERT_TRUE(engine->StartDownload("COM1").started);
    // Without this the engine could be destroyed before the worker had reached a wait, and
    // breaking into one would go untested.
    ASSERT_TRUE(clock.awaitHeldWait(std::chrono::seconds(5)));
    engine.reset();  // with the worker held in its wait
    // Nothing releases the clock or calls WaitUntilIdle, so the destructor itself has to end the
    // held wait and report the end before it returns.
    ASSERT_EQ(window.ends().size(), 1u);
    EXPECT_EQ(window.ends().front().outcome, Outcome::Cancelled);
    EXPECT_FALSE(port.claimed());
}

}  // namespace
}  // namespace tavrin::testing
