// SPDX-License-Identifier: MIT
// The Serial field on the fake view, with the earlier runs played by a
// lookup: what Download does with the serial it finds there (required, not
// acceptable, flashed before, not checkable), what Enter in the field does
// when a scan starts the download, and the field cleared after a complete
// run and kept after a failure.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controller_rig.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

const SerialCheck kFlashed = SerialCheck::Flashed("2026-12-01 09:15", "bench-2");

// The station's setup with `check` as every lookup's answer (none: no
// records kept); the serials looked up go into `asked`.
StationSetup Station(bool required, bool scan, std::optional<SerialCheck> check, std::vector<std::string>* asked) {
    StationSetup setup;
    setup.settings = {.serialRequired = required, .scanStartsDownload = scan};
    if (check) {
        setup.lookup = [check = *check, asked](const std::string& serial) {
            asked->push_back(serial);
            return check;
        };
    }
    setup.timeOfDay = [] { return std::string("14:32:05"); };
    return setup;
}

struct StartCase {
    const char* name;
    bool required;
    std::string typed;
    std::optional<SerialCheck> check;
    MessageAnswer answer;
    bool starts;
    std::vector<std::string> questions;
    std::string status;  // as the press leaves it, or after the run it started
    std::vector<std::string> asked;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class DownloadWithSerial : public ::testing::TestWithParam<StartCase> {};

TEST_P(DownloadWithSerial, StartsOnlyWhatTheStationAllows) {
    const StartCase c = GetParam();
    std::vector<std::string> asked;
    ControllerRig rig({}, Station(c.required, false, c.check, &asked));
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.view.typeSerial(c.typed, rig.controller);
    rig.view.user.answer(c.answer);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.idleAgain());

    EXPECT_EQ(rig.view.messageTexts(), c.questions);
    for (const ShownMessage& question : rig.view.messages()) EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(rig.port.opens() > 0, c.starts);
    EXPECT_EQ(rig.view.status(), c.status);
    EXPECT_EQ(rig.view.focused(), Control::Serial);
    // Cleared after the complete run; kept when nothing started.
    EXPECT_EQ(rig.view.serialText(), c.starts ? "" : c.typed);
    if (!c.starts) {
        EXPECT_EQ(rig.view.barText(), "");
    }
}

const char* const kRequired =
    "Not started: this station needs the unit's serial first (scan it or type it into the Serial field).";

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadWithSerial,
    ::testing::Values(
        StartCase{"none_not_required", false, "", SerialCheck::New(), MessageAnswer::Ok, true, {}, "Download Complete!", {}},
        StartCase{"none_required", true, "", SerialCheck::New(), MessageAnswer::Ok, false, {}, kRequired, {}},
        StartCase{"spaces_only_required", true, "  \r\n", SerialCheck::New(), MessageAnswer::Ok, false, {}, kRequired, {}},
        StartCase{"new", true, "0815", SerialCheck::New(), MessageAnswer::Ok, true, {}, "Download Complete!", {"0815"}},
        StartCase{"new_scanned_with_cr_lf", true, "0815\r\n", SerialCheck::New(), MessageAnswer::Ok, true, {},
                  "Download Complete!", {"0815"}},
        StartCase{"control_character", false, "08\x1b" "15", SerialCheck::New(), MessageAnswer::Ok, false, {},
                  "Serial not accepted: it holds characters that do not print (08\\x1B15)", {}},
        StartCase{"too_long", false, std::string(257, '7'), SerialCheck::New(), MessageAnswer::Ok, false, {},
                  "Serial not accepted: it is 257 bytes, more than the 256 a record keeps", {}},
        StartCase{"flashed_before_answered_no", false, "0815", kFlashed, MessageAnswer::Cancel, false,
                  {"flashed already on 2026-12-01 09:15 at bench-2 — flash again?"},
                  "Not started: SN 0815 was flashed already on 2026-12-01 09:15 at bench-2.", {"0815"}},
        StartCase{"flashed_before_answered_yes", false, "0815", kFlashed, MessageAnswer::Ok, true,
                  {"flashed already on 2026-12-01 09:15 at bench-2 — flash again?"}, "Download Complete!", {"0815"}},
        StartCase{"records_unreadable", false, "0815", SerialCheck::NotMade("history.sqlite: file is not a database"),
                  MessageAnswer::Ok, true, {},
                  "Download Complete!\nThe serial could not be checked against earlier runs: history.sqlite: file is "
                  "not a database",
                  {"0815"}},
        StartCase{"records_off", false, "0815", std::nullopt, MessageAnswer::Ok, true, {},
                  "Download Complete!\nThe serial could not be checked against earlier runs: no records are kept", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScanCase {
    const char* name;
    bool scanStarts;
    bool imageLoaded;
    std::optional<SerialCheck> check;
    bool starts;
    std::string status;
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class EnterInTheSerialField : public ::testing::TestWithParam<ScanCase> {};

TEST_P(EnterInTheSerialField, StartsOnlyWhenTheStationSaysSoAndAllIsReady) {
    const ScanCase c = GetParam();
    std::vector<std::string> asked;
    ControllerRig rig({}, Station(false, c.scanStarts, c.check, &asked));
    if (c.imageLoaded) rig.open(rig.file(ImageOf("PLAIN")));
    rig.view.typeSerial("0815\r", rig.controller);
    rig.controller.OnSerialEntered();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return !rig.controller.engine().IsBusy() && rig.controller.state() == WindowState::Idle; }));
    EXPECT_EQ(rig.port.opens() > 0, c.starts);
    EXPECT_TRUE(rig.view.messages().empty()) << "a scan asks no question";
    EXPECT_EQ(rig.view.status(), c.status);
    EXPECT_EQ(rig.view.verdict().line, c.starts ? "Download Complete! 14:32:05 · SN 0815" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterInTheSerialField,
    ::testing::Values(
        ScanCase{"scan_starts_off", false, true, SerialCheck::New(), false, ""},
        ScanCase{"new_and_ready", true, true, SerialCheck::New(), true, "Download Complete!"},
        ScanCase{"no_image", true, false, SerialCheck::New(), false,
                 "SN 0815: choose the port and the image, then press Download."},
        ScanCase{"flashed_before", true, true, kFlashed, false,
                 "SN 0815 was flashed already on 2026-12-01 09:15 at bench-2: press Download to flash it again."},
        ScanCase{"not_checked", true, true, std::nullopt, false,
                 "The serial could not be checked against earlier runs: no records are kept. Press Download to flash "
                 "SN 0815 anyway."}),
    [](const auto& info) { return std::string(info.param.name); });

// A scanner's CR that comes right after a box is the key that closed it.
TEST(EnterInTheSerialField, RightAfterABoxStartsNothing) {
    std::vector<std::string> asked;
    ControllerRig rig({}, Station(false, true, SerialCheck::New(), &asked));
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.port.failWrite(3);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.idleAgain());
    const int opens = rig.port.opens();
    rig.view.typeSerial("0815", rig.controller);
    rig.controller.OnSerialEntered();
    EXPECT_EQ(rig.port.opens(), opens);
    rig.time.advance(kPressGuard);
    rig.controller.OnSerialEntered();
    EXPECT_GT(rig.port.opens(), opens);
    ASSERT_TRUE(rig.idleAgain());
}

// The same unit is tried again after a failure: its serial stays. The next
// unit's is scanned into an empty field after a complete run.
TEST(SerialField, IsKeptAfterAFailureAndClearedAfterACompleteRun) {
    std::vector<std::string> asked;
    ControllerRig rig({}, Station(true, false, SerialCheck::New(), &asked));
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.view.typeSerial("0815", rig.controller);
    rig.port.failWrite(3);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.view.serialText(), "0815");
    EXPECT_TRUE(rig.view.enabled(Control::Serial));
    rig.time.advance(kPressGuard);
    rig.download();
    EXPECT_EQ(rig.view.serialText(), "");
    EXPECT_EQ(asked, (std::vector<std::string>{"0815", "0815"}));
}

// The note that the serial went unchecked belongs to that download: a test
// after it reads as the test's own words.
TEST(SerialField, TheUncheckedNoteStaysWithItsDownload) {
    ControllerRig rig({}, Station(false, false, std::nullopt, nullptr));
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.view.typeSerial("0815", rig.controller);
    rig.download();
    EXPECT_NE(rig.view.status().find("could not be checked"), std::string::npos) << rig.view.status();
    rig.controller.OnBnClickedTest();
    ASSERT_TRUE(rig.view.pumpUntil([&] { return !rig.controller.engine().IsBusy() && rig.controller.state() == WindowState::Idle; }));
    EXPECT_EQ(rig.view.status(), "Send Test Code !");
}

// While a unit is flashed, its serial cannot be changed under it.
TEST(SerialField, IsDisabledWhileTheDownloadRuns) {
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.heldWait());
    EXPECT_FALSE(rig.view.enabled(Control::Serial));
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_TRUE(rig.view.enabled(Control::Serial));
}

}  // namespace
}  // namespace tavrin::testing
