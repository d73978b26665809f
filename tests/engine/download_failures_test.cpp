// SPDX-License-Identifier: MIT
// How a download ends when the port, a write or the image fails, and what the
// window and the next start find afterwards.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/exit_codes.h"
#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"
#include "support/engine_rig.h"
#include "support/file_changes.h"
#include "support/image_folder.h"

namespace tavrin::testing {
namespace {

TestImageSpec BootImage() { return {"VORTA M1", Pattern(1030), {{0x08010000, Pattern(1500)}, {0x20000000, Pattern(3)}}}; }
TestImageSpec PlainImage() { return {"PLAIN", std::nullopt, {{0x08010000, Pattern(3000)}}}; }

// The window is idle again, the port closed and the engine free for the next
// start, which runs a whole download.
void ExpectEndedAndRestartable(EngineRig& rig, Outcome outcome, const std::string& message) {
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, outcome);
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{message});
    EXPECT_TRUE(rig.window.idle());
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.port.claimed()) << "the port stays held after the download ended";
    for (const auto& s : rig.window.statusTexts()) EXPECT_NE(s, "Download Complete!");

    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
}

struct ReopenCase {
    const char* name;
    int failingOpen;     // 1 is the start's own open at S100E
    std::size_t writes;  // packets sent before it
};

class FailedReopen : public ::testing::TestWithParam<ReopenCase> {};
void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FailedReopen, EndsTheDownloadAndLeavesTheWindowIdle) {
    const ReopenCase c = GetParam();
    EngineRig rig(BootImage());
    rig.port.failOpen(c.failingOpen);
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::OpenFailed);
    EXPECT_EQ(rig.port.writes().size(), c.writes);
    EXPECT_EQ(rig.window.messageDetails(), std::vector<std::string>{"COM1: No such file or directory"});
    ExpectEndedAndRestartable(rig, Outcome::OpenFailed, "Open CommPort Fail");
}

// Boot path opens: start (S100E), 80000, 80004, 80005, 80006, 50001, 0.
INSTANTIATE_TEST_SUITE_P(Engine, FailedReopen,
                         ::testing::Values(ReopenCase{"AtErase", 2, 0}, ReopenCase{"AtBootBreak", 3, 6},
                                           ReopenCase{"AtNullFrame", 4, 7}, ReopenCase{"BackTo20000", 5, 8},
                                           ReopenCase{"AtEntryFrame", 6, 9}, ReopenCase{"AtSignature", 7, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    int failingWrite;
    std::size_t written;  // what the failing write reports
};

class FailedWrite : public ::testing::TestWithParam<WriteCase> {};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FailedWrite, EndsTheDownloadWithoutSendingMore) {
    const WriteCase c = GetParam();
    EngineRig rig(BootImage());
    rig.port.failWrite(c.failingWrite, c.written);
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::WriteFailed);
    EXPECT_EQ(rig.port.writes().size(), std::size_t(c.failingWrite - 1));  // the fake keeps no failed write
    ExpectEndedAndRestartable(rig, Outcome::WriteFailed, "Write CommPort Fail");
}

INSTANTIATE_TEST_SUITE_P(Engine, FailedWrite,
                         ::testing::Values(WriteCase{"EraseNothingWritten", 1, 0},
                                           WriteCase{"BootBlockShort", 4, 1000},
                                           WriteCase{"EntryFrameShort", 10, 512},
                                           WriteCase{"EndNothingWritten", 19, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailedWrite, OfTheLastPacketIsNoCompletion) {
    EngineRig rig(PlainImage());
    // Signature, signature block, identify, size, start, three blocks, END.
    rig.port.failWrite(9);
    ASSERT_TRUE(rig.Start().started);
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::WriteFailed);
    EXPECT_EQ(rig.window.status(), "Downloading... 1/1");
}

// The image is checked again at the start and must not change under a download.
TEST(ImageChecks, ACorruptedImageIsRefusedAtTheStart) {
    EngineRig rig(PlainImage());
    Bytes bytes = BuildTestImage(PlainImage());
    bytes[300] ^= 0x01;
    rig.image->write(bytes);
    const StartResult start = rig.Start();
    EXPECT_EQ(start.refusal.outcome, Outcome::FileError);
    EXPECT_EQ(start.refusal.message, "文件出错");
    EXPECT_EQ(start.refusal.exitCode, kExitImageRefused);
    EXPECT_TRUE(rig.window.log().empty());
    EXPECT_EQ(rig.port.opens(), 0);
    EXPECT_FALSE(rig.engine.IsBusy());
}

TEST(ImageChecks, AnotherValidImageUnderTheSamePathIsRefused) {
    EngineRig rig(PlainImage());
    rig.image->write(BuildTestImage({"OTHER", std::nullopt, {{0x08010000, Pattern(3000)}}}));
    EXPECT_EQ(rig.Start().refusal.outcome, Outcome::FileError);
    EXPECT_EQ(rig.port.opens(), 0);
}

// What the download holds a read to is the bytes the check found: a change
// of them ends it, a change of anything else does not.
struct ChangeCase {
    const char* name;
    void (*change)(const TempImageFile&);
    Outcome outcome;
    const char* reason = "";  // why, when the download ends with "文件出错"
};

class ImageChangedDuringDownload : public ::testing::TestWithParam<ChangeCase> {};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ImageChangedDuringDownload, EndsItOnlyWhenTheSentBytesChanged) {
    EngineRig rig(PlainImage());
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock + 1));
    GetParam().change(*rig.image);
    const std::size_t writes = rig.port.writes().size();
    rig.clock.hold(false);
    rig.clock.release();
    const RunEnd end = rig.engine.WaitUntilIdle();
    EXPECT_EQ(end.outcome, GetParam().outcome);
    EXPECT_EQ(end.reason, GetParam().reason);
    EXPECT_TRUE(rig.window.idle());
    EXPECT_FALSE(rig.port.isOpen());
    if (GetParam().outcome == Outcome::FileError) {
        EXPECT_EQ(end.exitCode, 5);
        EXPECT_EQ(rig.port.writes().size(), writes);
        EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"文件出错"});
    } else {
        EXPECT_EQ(rig.port.writes().size(), writes + 3) << "the last two blocks and End";
        EXPECT_TRUE(rig.window.messages().empty());
    }
}

// Another file in the image's place: renamed over it, as a build or a copy
// tool that writes a temporary file first does.
void RenameOver(const TempImageFile& f, const Bytes& content) {
    const TempImageFile other(content);
    std::filesystem::rename(other.path(), f.path());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ImageChangedDuringDownload,
    ::testing::Values(
        // Cut short: the next block would run past the end.
        ChangeCase{"Truncated", [](const TempImageFile& f) { std::filesystem::resize_file(f.path(), 1500); },
                   Outcome::FileError, "the image is shorter than when it was checked"},
        // Size and modification time kept, as cp -p, rsync -t or touch -r leave them.
        ChangeCase{"RewrittenInPlaceWithItsTimePutBack",
                   [](const TempImageFile& f) {
                       const std::int64_t before = testimage::ModificationTimeNs(f.path());
                       ASSERT_TRUE(testimage::RewriteInPlace(f.path(), 2000, "\xA5"));
                       testimage::SetModificationTimeNs(f.path(), before);
                   },
                   Outcome::FileError, "the image has changed since it was checked"},
        ChangeCase{"AnotherVersionRenamedOverIt",
                   [](const TempImageFile& f) {
                       Bytes other = BuildTestImage(PlainImage());
                       other[2100] ^= 0x40;
                       SealTestImage(other);
                       RenameOver(f, other);
                   },
                   Outcome::FileError, "the image has changed since it was checked"},
        // Opening a FIFO for reading would wait for a writer for ever.
        ChangeCase{"ReplacedByAFifo",
                   [](const TempImageFile& f) {
                       std::filesystem::remove(f.path());
                       testimage::MakeNonRegularFile(f.path());
                   },
                   Outcome::FileError, "the image's path no longer names a regular file"},
        // The same bytes under a new time, size or name.
        ChangeCase{"Touched",
                   [](const TempImageFile& f) { testimage::SetModificationTimeNs(f.path(), 1'000'000'000); },
                   Outcome::Complete},
        ChangeCase{"GrownPastItsPayload",
                   [](const TempImageFile& f) {
                       std::FILE* out = std::fopen(f.path().c_str(), "ab");
                       std::fputc(0, out);
                       std::fclose(out);
                   },
                   Outcome::Complete},
        ChangeCase{"AnIdenticalCopyRenamedOverIt",
                   [](const TempImageFile& f) { RenameOver(f, BuildTestImage(PlainImage())); },
                   Outcome::Complete}),
    [](const auto& info) { return std::string(info.param.name); });

// An image that cannot be opened at a step is retried after the step's delay,
// counted from the end of the step: at state 0 the port is closed and reopened
// at S115O each time.
TEST(ImageChecks, AnImageThatCannotBeOpenedIsRetried) {
    EngineRig rig(PlainImage());
    const ImageInItsOwnFolder image(BuildTestImage(PlainImage()));
    ASSERT_EQ(rig.engine.LoadImageFile(image.path()).status, LoadStatus::Loaded);
    rig.port.setOpenDuration(std::chrono::milliseconds(7));
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kSignature));
    ASSERT_TRUE(image.hide());
    for (int i = 0; i < 3; ++i) {
        rig.clock.release();
        ASSERT_TRUE(rig.clock.awaitHeldWait());
        EXPECT_EQ(rig.window.lastWait()->state, state::kSignature);
        EXPECT_EQ(rig.clock.heldDelay(), std::chrono::milliseconds(100));  // not 93 ms
    }
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_EQ(rig.port.openSettings(), (std::vector<LineSetting>{S100E, S115O, S115O, S115O}));

    ASSERT_TRUE(image.bringBack());
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);
    ASSERT_FALSE(rig.port.writes().empty());
    EXPECT_EQ(Text(rig.port.writes().front().bytes).substr(0, 10), "ZEPRAPLAIN");
}

// Retrying rides out a short lock on the file, but an image that stays away
// (deleted, or no descriptors left) ends the download rather than leaving it
// retrying for ever in silence.
struct AwayCase {
    const char* name;
    std::int32_t state;  // the step that first finds the image gone
    std::chrono::milliseconds retryDelay;
};

class ImageStaysAway : public ::testing::TestWithParam<AwayCase> {};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ImageStaysAway, EndsTheDownloadWithFileErrorAfterFiveSeconds) {
    const AwayCase& c = GetParam();
    EngineRig rig(PlainImage());
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(c.state));
    const std::size_t writes = rig.port.writes().size();
    rig.clock.release();  // after the wait, so the step runs at the time below
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    ASSERT_EQ(std::remove(rig.image->path().c_str()), 0);
    const Clock::TimePoint gone = rig.time.now();
    rig.clock.hold(false);
    rig.clock.release();

    const RunEnd end = rig.engine.WaitUntilIdle();
    EXPECT_EQ(end.outcome, Outcome::FileError);
    // The system's own words between, whatever the system.
    const std::string said = "cannot open the image: ", tried = " (tried for 5 s)";
    EXPECT_TRUE(end.reason.starts_with(said) && end.reason.ends_with(tried) &&
                end.reason.size() > said.size() + tried.size())
        << end.reason;
    const auto retried = rig.time.now() - gone;
    EXPECT_GE(retried, std::chrono::seconds(5));
    EXPECT_LE(retried, std::chrono::seconds(5) + 2 * c.retryDelay);
    EXPECT_EQ(rig.port.writes().size(), writes + 1) << "only the step before the image went";
    EXPECT_EQ(rig.window.messages(), std::vector<std::string>{"文件出错"});
    EXPECT_TRUE(rig.window.idle());
    EXPECT_FALSE(rig.port.claimed());
}

INSTANTIATE_TEST_SUITE_P(Engine, ImageStaysAway,
                         ::testing::Values(AwayCase{"AtIdentify", state::kSignatureBlock, std::chrono::milliseconds(1000)},
                                           AwayCase{"InTheBlockPhase", state::kFirstBlock, std::chrono::milliseconds(100)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageChecks, ABlockIsRetriedWhenTheImageCannotBeOpened) {
    EngineRig rig(PlainImage());
    const ImageInItsOwnFolder image(BuildTestImage(PlainImage()));
    ASSERT_EQ(rig.engine.LoadImageFile(image.path()).status, LoadStatus::Loaded);
    rig.clock.hold(true);
    ASSERT_TRUE(rig.Start().started);
    ASSERT_TRUE(rig.RunUntilWaitBefore(state::kFirstBlock + 1));
    ASSERT_TRUE(image.hide());
    rig.clock.release();  // this block step finds no file and sends nothing
    ASSERT_TRUE(rig.clock.awaitHeldWait());
    ASSERT_TRUE(image.bringBack());
    rig.clock.hold(false);
    rig.clock.release();
    EXPECT_EQ(rig.engine.WaitUntilIdle().outcome, Outcome::Complete);

    std::vector<std::size_t> blockCounts;
    for (const auto& w : rig.port.writes())
        if (w.bytes[0] == 0x12) blockCounts.push_back(w.bytes[5] | w.bytes[6] << 8);
    EXPECT_EQ(blockCounts, (std::vector<std::size_t>{1024, 1024, 952}));
}

}  // namespace
}  // namespace tavrin::testing
