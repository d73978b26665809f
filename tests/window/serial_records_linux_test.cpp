// SPDX-License-Identifier: MIT
// The unit's serial in the station's real records (a SQLite file): kept as
// the run's tag, and a serial whose download completed before asks before
// it is flashed again; a file that cannot be read lets the start go, and
// says so. A record's UTC time reads as the operator's local time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controller_rig.h"
#include "support/temp_folder_posix.h"
#include "history/history_store.h"
#include "run/run_records.h"
#include "window/local_time_text.h"
#include "window/serial_check.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives one SQLite file from both ends: runs started through the controller are written into it
// by RunRecords, and CheckSerialInRecords, or the lookup handed to the rig's StationSetup, reads
// it back before the next download. The file is the only link between the two sides, so a test has
// to wait for a row before it relies on the answer. The remaining tests put absent, unreadable and
// switched-off records to the same check, and switch the process's TZ around LocalDateTimeOf,
// putting it back at the end. Records() gives an empty list when the file does not open, so a size
// check fails instead of a null store being used.
std::vector<history::RunRecord> Records(const fs::path& file) {
    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    if (!store) return {};
    return store->Find({}, error);
}

TEST(SerialRecords, TheSerialIsTheRunsTagAndAFlashedOneAsksBeforeItIsFlashedAgain) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    const history::HistoryChoice choice{.enabled = true, .file = file, .station = "bench-1", .db = ""};
    std::vector<std::string> warnings;
    {
        // Station and tag stay empty here: the box below still has to name bench-1, which only
        // choice carries, and the rows have to carry the typed serial.
        RunRecords records({.frontEnd = "window", .station = "", .toolVersion = "1.2.0", .tag = ""}, choice,
                           [&](const std::string& w) { warnings.push_back(w); });
        // The lookup is made from the same choice as the records, so both use one file. The rig
        // holds a pointer to records and must be declared after it, to be destroyed first.
        ControllerRig rig({}, StationSetup{.settings = {}, .lookup = LocalRecordsLookup(choice), .timeOfDay = nullptr},
                          &records);
        FakeWindowView& view = rig.view;
        WindowController& controller = rig.controller;
        rig.open(rig.file(ImageOf("PLAIN")));
        // Both conditions are needed: the engine can be done while its reports still wait for the
        // window, and a press before the window has caught up would meet a busy state.
        auto idle = [&] {
            return view.pumpUntil([&] { return !controller.engine().IsBusy() && controller.state() == WindowState::Idle; });
        };

        // A scanned serial, its CR/LF stripped.
        view.typeSerial("0815\r\n", controller);
        controller.OnBnClickedDownload();
        ASSERT_TRUE(idle());
        ASSERT_EQ(controller.engine().CurrentOutcome(), Outcome::Complete);
        // The records are written off the window's thread: the next unit
        // comes once they are there.
        ASSERT_TRUE(view.pumpUntil(
            [&] { return CheckSerialInRecords(file, "0815").result == SerialCheck::Result::FlashedBefore; }));

        // The same unit again: asked, answered No, nothing sent.
        const int opens = rig.port.opens();
        view.typeSerial("0815", controller);
        // The answer is queued before the press because the box is shown and answered inside
        // OnBnClickedDownload; nothing is pumped before the messages are counted.
        view.user.answer(MessageAnswer::Cancel);
        controller.OnBnClickedDownload();
        ASSERT_EQ(view.messages().size(), 1u);
        const std::vector<history::RunRecord> written = Records(file);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(view.messages()[0].text,
                  "flashed already on " + LocalDateTimeOf(written[0].ended_at) + " at bench-1 — flash again?");
        EXPECT_EQ(rig.port.opens(), opens);

        // A unit that fails is not flashed: asked about by nobody.
        view.typeSerial("0817", controller);
        rig.port.failWrite(3);
        // The question's box has just closed, and a press within the guard would be ignored. Time
        // is virtual, so it has to be moved by hand.
        rig.time.advance(kPressGuard);
        controller.OnBnClickedDownload();
        ASSERT_TRUE(idle());
        // Two boxes: the question about 0815 and this failure. A question about 0817 would have
        // made three.
        EXPECT_EQ(view.messages().size(), 2u) << "the failure's box";
        rig.time.advance(kPressGuard);
        controller.OnBnClickedTest();
        ASSERT_TRUE(idle());
    }
    // Leaving the block has destroyed the rig and the records, so warnings raised during teardown
    // count too. The last test run's row is not waited for above; it has to be in the file by now.
    EXPECT_TRUE(warnings.empty());

    std::vector<std::string> tags;
    for (const history::RunRecord& row : Records(file)) tags.push_back(row.kind + " " + row.outcome + " " + row.tag);
    // Newest first. The declined press on 0815 left no row.
    EXPECT_EQ(tags, (std::vector<std::string>{"test complete 0817", "download write_failed 0817", "download complete 0815"}));
    // 0817 has a complete row, but of a test, and its download failed; only a completed download
    // makes a serial count as flashed.
    EXPECT_EQ(CheckSerialInRecords(file, "0817").result, SerialCheck::Result::New);
    EXPECT_EQ(CheckSerialInRecords(file, "081").result, SerialCheck::Result::New) << "the whole serial, not a part";
}

TEST(SerialRecords, ACheckThatCannotBeMadeSaysWhy) {
    test::TempFolder folder;
    // A file that does not exist yet holds no serials, so the answer is New and not NotChecked.
    EXPECT_EQ(CheckSerialInRecords(folder.path() / "none-yet.sqlite", "0815").result, SerialCheck::Result::New);

    const fs::path garbage = folder.path() / "history.sqlite";
    // The file exists but lacks the header a SQLite file starts with, so it cannot be read as one.
    std::ofstream(garbage) << std::string(4096, 'x');
    const SerialCheck check = CheckSerialInRecords(garbage, "0815");
    EXPECT_EQ(check.result, SerialCheck::Result::NotChecked);
    EXPECT_EQ(check.why.rfind(garbage.string() + ": ", 0), 0u) << check.why;

    // Records switched off give no lookup at all, while records switched on without a file give
    // one that answers NotChecked.
    EXPECT_FALSE(LocalRecordsLookup({.enabled = false, .file = garbage, .station = "", .db = ""}));
    const SerialLookup noHome = LocalRecordsLookup({.enabled = true, .file = {}, .station = "", .db = ""});
    ASSERT_TRUE(noHome);
    EXPECT_EQ(noHome("0815").result, SerialCheck::Result::NotChecked);
}

TEST(LocalTimeText, ARecordsUtcTimeReadsInLocalTime) {
    const char* before = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv returned. Afterwards before only tells
    // an unset TZ from an empty one.
    const std::string saved = before ? before : "";
    auto zone = [](const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    };
    zone("UTC0");
    EXPECT_EQ(LocalDateTimeOf("2026-12-18T13:32:05.123Z"), "2026-12-18 13:32");
    // POSIX counts the offset westwards, so CET-1 is one hour ahead of UTC: 23:32 becomes 00:32 on
    // the next day.
    zone("CET-1");
    EXPECT_EQ(LocalDateTimeOf("2026-12-18T23:32:05.123Z"), "2026-12-19 00:32");
    EXPECT_EQ(LocalDateTimeOf("yesterday\x1b"), "yesterday\\x1B");
    // A day that does not exist comes back as it was written, not rolled over into March.
    EXPECT_EQ(LocalDateTimeOf("2026-02-30T10:00:00Z"), "2026-02-30T10:00:00Z");
    if (before) {
        zone(saved.c_str());
    } else {
        ::unsetenv("TZ");
        ::tzset();
    }
}

}  // namespace
}  // namespace tavrin::testing
