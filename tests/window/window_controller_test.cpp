// SPDX-License-Identifier: MIT
// The window's behaviour that the Qt and the Windows window both show, on a
// fake view: Open, refused starts, a running download, and how it ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controller_rig.h"
#include "protocol/download_states.h"

namespace tavrin::testing {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WindowController, StartsWithDownloadDisabledAndAnEmptyBarWithoutText) {
    ControllerRig rig;
    EXPECT_FALSE(rig.view.enabled(Control::Download));
    EXPECT_TRUE(rig.view.enabled(Control::Open) && rig.view.enabled(Control::Quit));
    EXPECT_EQ(rig.view.barPosition(), 0);
    EXPECT_EQ(rig.view.barText(), "");
    EXPECT_TRUE(rig.controller.MayClose());
}

// Open, with "FIRST" loaded before: what the window shows after it.
struct OpenCase {
    const char* name;
    enum class File { Cancelled, Good, Damaged, Missing } file;
    std::vector<std::string> messages;
    bool newImageShown;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenOutcome : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenOutcome, ShowsTheNewImageOrKeepsThePreviousOne) {
    const OpenCase c = GetParam();
    ControllerRig rig;
    const std::string first = rig.file(ImageOf("FIRST"));
    rig.open(first);
    ASSERT_EQ(rig.view.shownPath(), first);

    Bytes second = ImageOf("SECOND", 9);
    std::string path;
    switch (c.file) {
        case OpenCase::File::Cancelled: break;
        case OpenCase::File::Good: path = rig.file(second); break;
        case OpenCase::File::Damaged:
            second.back() ^= 0x01;
            path = rig.file(second);
            break;
        case OpenCase::File::Missing: path = first + ".gone"; break;
    }
    rig.open(path);
    rig.time.advance(kPressGuard);  // the download below is pressed later than a bounce

    EXPECT_EQ(rig.view.messageTexts(), c.messages);
    EXPECT_EQ(rig.view.shownPath(), c.newImageShown ? path : first);
    EXPECT_EQ(rig.view.shownProduct(), c.newImageShown ? "SECOND" : "FIRST");
    EXPECT_EQ(rig.controller.imagePath(), rig.view.shownPath());
    EXPECT_TRUE(rig.view.enabled(Control::Download));
    // What Download sends is what the window shows: the signature packet
    // carries the product.
    rig.download();
    const std::vector<WireWrite> writes = rig.port.writes();
    const auto signature = std::find_if(writes.begin(), writes.end(), [](const WireWrite& w) {
        return std::string(w.bytes.begin(), w.bytes.end()).rfind("ZEPRA", 0) == 0;
    });
    ASSERT_NE(signature, writes.end());
    EXPECT_EQ(std::string(signature->bytes.begin(), signature->bytes.end()).substr(5, rig.view.shownProduct().size()),
              rig.view.shownProduct());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenOutcome,
    ::testing::Values(OpenCase{"cancelled", OpenCase::File::Cancelled, {}, false},
                      OpenCase{"good", OpenCase::File::Good, {}, true},
                      OpenCase{"checksum_wrong", OpenCase::File::Damaged, {"文件出错"}, false},
                      OpenCase{"cannot_open", OpenCase::File::Missing, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An image's product is bytes from outside: what would set a terminal's title
// or reverse the rest of the box shows as \xNN, and the image downloads as it is.
TEST(WindowController, OpenShowsAProductOfControlBytesEscaped) {
    ControllerRig rig;
    const std::string product = "\x1b]0;x\x07\xe2\x80\xae" "ab\xff";
    rig.open(rig.file(ImageOf(product)));
    EXPECT_EQ(rig.view.shownProduct(), "\\x1B]0;x\\x07\\xE2\\x80\\xAEab\\xFF");
    EXPECT_EQ(rig.controller.productText(), product);
    rig.download();
}

// Images made where the code page is GB18030 carry their product so: it is
// shown as the characters it is, and sent as the bytes it is.
TEST(WindowController, OpenShowsAGb18030ProductDecoded) {
    ControllerRig rig;
    const std::string product = "\xb2\xe2\xca\xd4 M1";
    rig.open(rig.file(ImageOf(product)));
    EXPECT_EQ(rig.view.shownProduct(), "\xe6\xb5\x8b\xe8\xaf\x95 M1");  // "测试 M1"
    EXPECT_EQ(rig.controller.productText(), product);
    rig.download();
}

TEST(WindowController, OpenWithNoImageBeforeLeavesDownloadDisabledOnAFailure) {
    ControllerRig rig;
    Bytes damaged = ImageOf("BAD");
    damaged.back() ^= 0x01;
    rig.open(rig.file(damaged));
    EXPECT_EQ(rig.view.messageTexts(), std::vector<std::string>{"文件出错"});
    // The exact words, and their English meaning on the line under them, before the reason.
    EXPECT_EQ(rig.view.messages().front().detail.rfind("File error\n\n", 0), 0u) << rig.view.messages().front().detail;
    EXPECT_FALSE(rig.view.enabled(Control::Download));
    EXPECT_EQ(rig.view.shownPath(), "");
}

// A start the engine refuses: the box says why, and the bar is emptied (a
// "100%" left from the run before would claim a download that did not start).
struct RefusedCase {
    const char* name;
    void (*fault)(ControllerRig& rig);
    std::string message;
    std::string detail;  // part of what the box says under its text
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedStart : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedStart, ShowsWhyEmptiesTheBarAndLeavesTheWindowIdle) {
    const RefusedCase c = GetParam();
    for (bool downloadedBefore : {false, true}) {
        SCOPED_TRACE(downloadedBefore ? "after a download" : "first start");
        ControllerRig rig;
        rig.open(rig.file(ImageOf("PLAIN")));
        if (downloadedBefore) rig.download();
        const std::size_t writesBefore = rig.port.writes().size();
        const int savesBefore = rig.view.framesAsked();

        c.fault(rig);
        // The start is still under way while its box is up: the window may
        // not close under it.
        std::optional<bool> closableDuringBox;
        rig.view.user.onMessage([&](const std::string&) { closableDuringBox = rig.controller.MayClose(); });
        rig.controller.OnBnClickedDownload();

        ASSERT_EQ(rig.view.messages().size(), 1u);
        const ShownMessage& shown = rig.view.messages().front();
        EXPECT_EQ(shown.text, c.message);
        EXPECT_NE(shown.detail.find(c.detail), std::string::npos) << shown.detail;
        EXPECT_EQ(shown.barText, "") << "while the box was up";
        EXPECT_EQ(closableDuringBox, std::optional<bool>(false));
        EXPECT_EQ(rig.view.barText(), "");
        EXPECT_EQ(rig.view.barPosition(), 0);
        EXPECT_EQ(rig.view.barMark(), BarMark::Failed);
        EXPECT_FALSE(rig.view.countdown());
        EXPECT_TRUE(rig.view.idle());
        EXPECT_FALSE(rig.controller.engine().IsBusy());
        EXPECT_EQ(rig.port.writes().size(), writesBefore);
        EXPECT_FALSE(rig.controller.ports().held()) << "a refused start holds no port list";
        EXPECT_EQ(rig.view.framesAsked(), savesBefore) << "a refused start saves nothing";
        EXPECT_TRUE(rig.controller.MayClose());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStart,
    ::testing::Values(
        RefusedCase{"no_port_selected", [](ControllerRig& rig) { rig.view.selectPort(std::nullopt); },
                    "Open CommPort Fail", "No port is selected."},
        RefusedCase{"port_held_elsewhere",
                    [](ControllerRig& rig) { rig.port.failClaim("held by process 42"); },
                    "Open CommPort Fail", "held by process 42"},
        RefusedCase{"holder_named_with_control_bytes",
                    [](ControllerRig& rig) { rig.port.failClaim("held by process 42 (\x1b[2Jmini\xe2\x80\xae" "com)"); },
                    "Open CommPort Fail", "held by process 42 (\\x1B[2Jmini\\xE2\\x80\\xAEcom)"},
        RefusedCase{"port_does_not_open", [](ControllerRig& rig) { rig.port.failOpen(1); },
                    "Open CommPort Fail", ""},
        RefusedCase{"image_changed_since_open",
                    [](ControllerRig& rig) { rig.files.back()->write(ImageOf("OTHER", 5)); },
                    "文件出错", "File error\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowController, ARunningDownloadIsBusyCountsDownAndRefusesClosingOpenAndTest) {
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.heldWait());

    EXPECT_TRUE(rig.view.busy());
    EXPECT_TRUE(rig.view.countdown());
    EXPECT_TRUE(EndsWith(rig.view.barText(), " left")) << rig.view.barText();
    EXPECT_EQ(rig.view.barPosition(), 0);

    EXPECT_FALSE(rig.controller.MayClose());
    EXPECT_EQ(rig.view.beeps(), 1);
    const int opens = rig.port.opens();
    rig.controller.OnBnClickedTest();
    rig.controller.OnBnClickedOpen();
    EXPECT_EQ(rig.port.opens(), opens);
    EXPECT_EQ(rig.view.filesAsked(), 1);

    // "STOP?" answered Keep going: the download goes on. The box says what
    // stopping leaves behind, and its buttons say what they do.
    rig.view.user.answer(MessageAnswer::Cancel);
    rig.controller.OnBnClickedDownload();
    EXPECT_EQ(rig.view.messageTexts(), std::vector<std::string>{"STOP?"});
    EXPECT_EQ(rig.view.messages().at(0).detail, "The device is left part-way.");
    EXPECT_EQ(rig.view.messages().at(0).buttons, MessageButtons::StopOrKeepGoing);
    EXPECT_TRUE(rig.view.busy());
    EXPECT_TRUE(rig.controller.engine().IsBusy());
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.controller.engine().CurrentOutcome(), Outcome::Complete);
    EXPECT_EQ(rig.view.status(), "Download Complete!");
}

// The protocol's long delays are most of a download: the bar and its text
// move with time at each tick of the countdown, in step, with no report from
// the engine meanwhile.
TEST(WindowController, TheBarMovesWithTimeDuringAWait) {
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.heldWait());  // the signature's short delay
    rig.clock.release();
    ASSERT_TRUE(rig.heldWait());  // the 10 s before the signature's block
    const std::string before = rig.view.barText();
    rig.time.advance(std::chrono::seconds(5));
    rig.controller.OnCountdownTick();
    const int position = rig.view.barPosition();
    EXPECT_GT(position, rig.view.barRange() / 10) << "5 s of a download of about 40";
    EXPECT_LT(position, rig.view.barRange() / 5);
    EXPECT_EQ(std::stoi(rig.view.barText()), position * 100 / rig.view.barRange()) << rig.view.barText();
    EXPECT_NE(rig.view.barText(), before);
}

// However a download ends, the window is idle again with the focus on the
// Serial field (never on Download), and the bar keeps where it stopped without the time left (full
// when complete). The status line and the bar's colour keep the outcome
// until the next start; a failure's box is read over the window as it ended.
struct EndCase {
    const char* name;
    void (*end)(ControllerRig& rig);
    Outcome outcome;
    std::vector<std::string> messages;
    bool barFull;
    std::string status;  // its start, up to the reason
    BarMark mark;
    std::string reason = "";  // the status line's reason, when the case knows it
    std::string meaning = "";  // the box's English line under its text, when the text is not English
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DownloadEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DownloadEnd, LeavesTheWindowIdleWithTheBarWhereItStopped) {
    const EndCase c = GetParam();
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    std::vector<bool> heldUnderBoxes;
    rig.view.user.onMessage([&](const std::string&) { heldUnderBoxes.push_back(rig.controller.ports().held()); });
    c.end(rig);
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.controller.engine().CurrentOutcome(), c.outcome);
    EXPECT_EQ(rig.view.messageTexts(), c.messages);
    EXPECT_TRUE(rig.view.user.messagesOwnedByWindow()) << "a box shown off the window's thread";
    EXPECT_FALSE(rig.view.countdown());
    EXPECT_EQ(rig.view.barText().find("left"), std::string::npos) << rig.view.barText();
    EXPECT_EQ(rig.view.barText() == "100%", c.barFull) << rig.view.barText();
    EXPECT_EQ(rig.view.barPosition() == rig.view.barRange(), c.barFull);
    EXPECT_EQ(rig.view.downloadFocused(), 0);
    EXPECT_EQ(rig.view.focused(), Control::Serial);
    // A "STOP?" still open when the download ends goes away with it.
    EXPECT_GE(rig.view.questionsClosed(), 1);
    // The port list held from the start to the end, the failure's box
    // included; what the window remembers saved once, at the start.
    EXPECT_EQ(heldUnderBoxes, std::vector<bool>(c.messages.size(), true));
    EXPECT_FALSE(rig.controller.ports().held());
    EXPECT_EQ(rig.view.framesAsked(), 1);
    EXPECT_TRUE(rig.controller.MayClose());
    EXPECT_FALSE(rig.port.isOpen());
    if (c.outcome == Outcome::Cancelled) {
        // "STOP?" answered Ok: the device gets nothing more.
        const std::size_t sent = rig.port.writes().size();
        rig.clock.hold(false);
        rig.view.pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(rig.port.writes().size(), sent);
    }

    EXPECT_EQ(rig.view.status().rfind(c.status, 0), 0u) << rig.view.status();
    if (!c.reason.empty()) {
        EXPECT_EQ(rig.view.status(), c.status + ": " + c.reason);
    }
    EXPECT_EQ(rig.view.barMark(), c.mark);
    const bool failed = c.outcome != Outcome::Complete && c.outcome != Outcome::Cancelled;
    if (failed) {
        // The reason the box gives stays after it, on the status line.
        const ShownMessage& box = rig.view.messages().back();
        ASSERT_GT(rig.view.status().size(), c.status.size() + 2) << rig.view.status();
        const std::string reason = rig.view.status().substr(c.status.size() + 2);
        EXPECT_EQ(box.detail, c.meaning.empty() ? reason : c.meaning + "\n\n" + reason);
        EXPECT_EQ(box.status, rig.view.status());
        EXPECT_EQ(box.downloadText, "Download");
        EXPECT_FALSE(box.countdown);
        EXPECT_EQ(box.barMark, BarMark::Failed);
    }

    // The next start clears the mark; its steps take the status line. (An
    // image that changed is opened again first: a start refuses it.)
    if (c.outcome == Outcome::FileError) rig.open(rig.files.back()->path());
    rig.time.advance(kPressGuard);
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    EXPECT_EQ(rig.view.barMark(), BarMark::None);
    rig.clock.hold(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadEnd,
    ::testing::Values(
        EndCase{"complete", [](ControllerRig& rig) { rig.controller.OnBnClickedDownload(); },
                Outcome::Complete, {}, true, "Download Complete!", BarMark::Complete},
        EndCase{"cancelled",
                [](ControllerRig& rig) {
                    rig.clock.hold(true);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.heldWait());
                    rig.controller.OnBnClickedDownload();  // "STOP?" answered Ok
                },
                Outcome::Cancelled, {"STOP?"}, false, "Download Cancelled", BarMark::Cancelled},
        // Cancel in the wait after End: the line says the device has the image.
        EndCase{"cancelled_after_end",
                [](ControllerRig& rig) {
                    rig.clock.hold(true);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.runUntilWaitBefore(state::kWaitForDevice));
                    rig.controller.OnBnClickedDownload();  // "STOP?" answered Ok
                },
                Outcome::Cancelled, {"STOP?"}, false, "Download Cancelled after the whole image and END were sent",
                BarMark::Cancelled, "the device has the whole image; only the wait for its reset was cut short"},
        // Another image written over the one checked, in the wait before the first block.
        EndCase{"image_changed",
                [](ControllerRig& rig) {
                    rig.clock.hold(true);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.runUntilWaitBefore(state::kFirstBlock));
                    const Bytes other = ImageOf("PLAIN", 2);
                    std::ofstream(rig.files.back()->path(), std::ios::binary)
                        .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
                    rig.clock.hold(false);
                    rig.clock.release();
                },
                Outcome::FileError, {"文件出错"}, false, "文件出错", BarMark::Failed,
                "the image has changed since it was checked", "File error"},
        EndCase{"reopen_fails",
                [](ControllerRig& rig) {
                    rig.port.failOpen(2);
                    rig.controller.OnBnClickedDownload();
                },
                Outcome::OpenFailed, {"Open CommPort Fail"}, false, "Open CommPort Fail", BarMark::Failed},
        EndCase{"write_fails",
                [](ControllerRig& rig) {
                    rig.port.failWrite(3);
                    rig.controller.OnBnClickedDownload();
                },
                Outcome::WriteFailed, {"Write CommPort Fail"}, false, "Write CommPort Fail", BarMark::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine never waits for the window: with the window's thread stalled for
// the whole download (over 30 s of the download's time), every packet goes at
// the time it goes with a window that keeps up, and the window catches up
// afterwards.
TEST(WindowController, AStalledWindowDoesNotMoveAnyPacket) {
    auto writeTimes = [](ControllerRig& rig, bool serveMeanwhile) {
        rig.open(rig.file(ImageOf("PLAIN")));
        rig.controller.OnBnClickedDownload();
        if (serveMeanwhile) {
            EXPECT_TRUE(rig.idleAgain());
        } else {
            rig.controller.engine().WaitUntilIdle();
            EXPECT_GT(rig.view.waiting(), 5u) << "the reports should wait for the window";
            EXPECT_EQ(rig.controller.state(), WindowState::Busy);
        }
        std::vector<double> times;
        const Clock::TimePoint first = rig.port.writes().front().time;
        for (const WireWrite& w : rig.port.writes())
            times.push_back(std::chrono::duration<double, std::milli>(w.time - first).count());
        return times;
    };
    ControllerRig keepingUp;
    const std::vector<double> expected = writeTimes(keepingUp, true);
    ControllerRig stalled;
    const std::vector<double> times = writeTimes(stalled, false);
    EXPECT_EQ(times, expected);
    EXPECT_GT(times.back(), 30000.0) << "the stall spans the whole download";

    ASSERT_TRUE(stalled.idleAgain());
    EXPECT_EQ(stalled.view.status(), "Download Complete!");
    EXPECT_EQ(stalled.view.barText(), "100%");
    EXPECT_TRUE(stalled.view.messages().empty());
}

// A run's end is shown once, however it ended; a refused start shows its box
// once and no end follows.
TEST(WindowController, EveryStartShowsOneEnd) {
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.port.failWrite(2);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.idleAgain());
    rig.time.advance(kPressGuard);
    rig.controller.OnBnClickedTest();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return rig.controller.state() == WindowState::Idle; }));
    rig.time.advance(kPressGuard);
    rig.port.failClaim("held by process 42");
    rig.controller.OnBnClickedDownload();
    rig.view.pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{"Write CommPort Fail", "Open CommPort Fail"}));
    // The refused start is the last word on the status line.
    EXPECT_EQ(rig.view.status().rfind("Open CommPort Fail: ", 0), 0u) << rig.view.status();
    EXPECT_TRUE(rig.view.idle());
}

TEST(WindowController, TestSendsWithoutTouchingTheBarOrTheButtons) {
    ControllerRig rig;
    rig.controller.OnBnClickedTest();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return !rig.controller.engine().IsBusy(); }));
    EXPECT_EQ(rig.port.writes().size(), 1u);
    EXPECT_EQ(rig.view.barText(), "");
    EXPECT_FALSE(rig.view.enabled(Control::Download));
    EXPECT_EQ(rig.view.downloadFocused(), 0);
    ASSERT_TRUE(rig.view.pumpUntil([&] { return rig.controller.state() == WindowState::Idle; }));
    EXPECT_FALSE(rig.controller.ports().held());
    EXPECT_EQ(rig.view.framesAsked(), 1) << "saved at the start";
}

}  // namespace
}  // namespace tavrin::testing
