// SPDX-License-Identifier: MIT
// The records a run session writes: one row per run, begun as it starts and
// ended as it ended, with one rule for each field whoever ran it; bytes_sent
// is the image bytes the device got, 0 when none, never missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/exit_codes.h"
#include "history/history_store.h"
#include "run/run_records.h"
#include "run/run_session.h"
#include "support/fake_serial_port.h"
#include "support/gated_clock.h"
#include "support/test_image.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Each test writes history rows into a file in its own temporary folder, then reads them back
// through a separate store opened for reading. Some call Begin and End on RunRecords directly with
// made-up ends; the others let a RunSession do it over a fake port and a virtual clock. The writer
// lives in an inner block so that it is gone before the rows are read. Folder is declared first
// and so destroyed last, when nothing uses the file any more.
struct Folder {
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    fs::path path = fs::temp_directory_path() / ("tavrin-run-records-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A history that cannot be opened gives no rows and its error text is dropped, so callers check
// the row count before they index.
std::vector<history::RunRecord> rowsOf(const fs::path& file) {
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    return store ? store->Find({}, error) : std::vector<history::RunRecord>{};
}

// Station and tag are empty here, so a test sees what the settings or the run itself put in their
// place.
RunPlace WindowPlace() { return {.frontEnd = "window", .station = "", .toolVersion = "1.2.0", .tag = ""}; }

// Builds an end by hand for the tests that run no engine. Nothing ties the outcome to the exit
// code or the bytes, so each caller must pass values that fit together.
RunEnd Ended(RunKind kind, Outcome outcome, const char* message, const char* reason, int exitCode, std::uint64_t bytes) {
    RunEnd end;
    end.kind = kind;
    end.outcome = outcome;
    end.message = message;
    end.reason = reason;
    end.exitCode = exitCode;
    end.bytesSent = bytes;
    return end;
}

// A download and then a test become two rows of the front end, each with its
// own kind and end.
TEST(RunRecords, EachRunLeavesItsRow) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    std::vector<std::string> warnings;
    // Declared outside the block, with the warnings, because the callback holds references to both
    // and must not outlive them. The lock covers a callback that comes from another thread; after
    // the block the list is read without it.
    std::mutex mutex;
    {
        RunRecords records(WindowPlace(), {.enabled = true, .file = file, .station = "bench-3", .db = ""},
                           [&](const std::string& w) {
                                  std::lock_guard lock(mutex);
                                  warnings.push_back(w);
                              });
        ImageLoad load;
        load.status = LoadStatus::Loaded;
        // Differs from the plan's 3000 on purpose of the check below: bytes_total must be the
        // image bytes to send, not the 3016 bytes of the file.
        load.fileSize = 3016;
        load.product = "VORTA M2";
        DownloadPlan plan;
        plan.dataBytes = 3000;
        // The returned id ties the later End to this row. The test run below has neither image nor
        // plan and passes null for both.
        const std::string download = records.Begin("download", "COM3", "COM3", "/srv/app.zpr", &load, &plan);
        records.End(download, Ended(RunKind::Download, Outcome::WriteFailed, "Write CommPort Fail", "the port hung up", 5, 1024));
        const std::string test = records.Begin("test", "COM3", "COM3", "", nullptr, nullptr);
        records.End(test, Ended(RunKind::Test, Outcome::Complete, "Send Test Code !", "", 0, 0));
    }
    EXPECT_TRUE(warnings.empty());
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.front_end, "window");
        EXPECT_EQ(row.station, "bench-3");
        // COM names count from 1 and the ttyS devices from 0, so COM3 is recorded as /dev/ttyS2.
        EXPECT_EQ(row.device_path, "/dev/ttyS2");
        EXPECT_EQ(row.tool_version, "1.2.0");
    }
    // The rows are told apart by kind, so the test does not depend on the order in which Find
    // returns them.
    const auto& download = rows[0].kind == "download" ? rows[0] : rows[1];
    const auto& test = rows[0].kind == "test" ? rows[0] : rows[1];
    EXPECT_EQ(download.outcome, "write_failed");
    EXPECT_EQ(download.reason, "the port hung up");
    EXPECT_EQ(download.bytes_sent, 1024);
    EXPECT_EQ(download.bytes_total, 3000);
    EXPECT_EQ(download.product, "VORTA M2");
    EXPECT_EQ(test.outcome, "complete");
    EXPECT_EQ(test.exit_code, 0);
    EXPECT_EQ(test.bytes_sent, 0);
}

TEST(RunRecords, HistoryTurnedOffKeepsNothing) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    {
        RunRecords records(WindowPlace(), {.enabled = false, .file = file, .station = "", .db = ""}, nullptr);
        // With history off there is no row to name, so the id is empty, and End must accept that
        // empty id.
        const std::string id = records.Begin("test", "COM1", "COM1", "", nullptr, nullptr);
        EXPECT_EQ(id, "");
        records.End(id, Ended(RunKind::Test, Outcome::Complete, "Send Test Code !", "", 0, 0));
    }
    // Checked after the block, so a file created as late as the destructor would be noticed too.
    EXPECT_FALSE(fs::exists(file));
}

// A run's own tag (the unit's serial a window was given) goes over the
// place's; a run without one keeps the place's (the command's --tag).
TEST(RunRecords, ARunsTagGoesOverThePlacesTag) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    {
        RunPlace place = WindowPlace();
        place.tag = "lot-7";
        RunRecords records(place, {.enabled = true, .file = file, .station = "", .db = ""}, nullptr);
        // The first run brings its own tag and the second an empty one, which counts as none and
        // falls back to "lot-7".
        for (const std::string tag : {"0815", ""}) {
            const std::string id = records.Begin("test", "COM1", "COM1", "", nullptr, nullptr, tag);
            records.End(id, Ended(RunKind::Test, Outcome::Complete, "Send Test Code !", "", 0, 0));
        }
    }
    std::vector<std::string> tags;
    for (const auto& row : rowsOf(file)) tags.push_back(row.tag);
    // Sorted because the order of the rows is not what is tested; "0815" comes before "lot-7"
    // since digits sort before letters.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"0815", "lot-7"}));
}

// A station the settings file names beyond the bound is not kept (one
// warning, the host name instead); the device recorded is the one the
// port's name leads to, not the link the operator gave.
TEST(RunRecords, BoundsTheStationAndRecordsTheDeviceBehindALink) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    const fs::path link = folder.path / "adapter-link";
    // /dev/null is there on any Linux machine, so the link has a real device behind it without
    // serial hardware.
    fs::create_symlink("/dev/null", link);
    std::vector<std::string> warnings;
    std::mutex mutex;
    {
        RunRecords records(WindowPlace(), {.enabled = true, .file = file, .station = std::string(300, 's'), .db = ""},
                           [&](const std::string& w) {
                                  std::lock_guard lock(mutex);
                                  warnings.push_back(w);
                              });
        // Begin is an argument of End, so it has finished and given its id before End runs.
        records.End(records.Begin("test", link.string(), link.string(), "", nullptr, nullptr),
                    Ended(RunKind::Test, Outcome::Complete, "Send Test Code !", "", 0, 0));
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("300 bytes, more than the 256 a record keeps"), std::string::npos) << warnings[0];
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 1u);
    // The 300-byte station is dropped whole, not cut to 256, and the row's own host name stands in
    // for it.
    EXPECT_EQ(rows[0].station, rows[0].host);
    // The port keeps the name as it was given; only device_path follows the link.
    EXPECT_EQ(rows[0].port, link.string());
    EXPECT_EQ(rows[0].device_path, "/dev/null");
}

// The one rule for bytes_sent, as a session writes it for each way a run
// ends: the image bytes the device got, 0 when none (a test, any refused
// start), never left out.
struct BytesCase {
    const char* name;
    RunKind kind;
    // Runs lets the start go through, PortRefused makes the port's claim fail, ImageRefused hands
    // over a load with a bad status, and CalledOff reports a refusal without trying to start.
    enum class How { Runs, PortRefused, ImageRefused, CalledOff } how;
    Outcome outcome;
    bool wholeImage;  // else 0 bytes
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class BytesSent : public ::testing::TestWithParam<BytesCase> {};

// The session needs an observer, but these tests judge only the rows, so every report is ignored.
class Unheard final : public RunObserver {
    void started(const RunStart&) override {}
    void statusText(const std::string&) override {}
    void progress(const RunProgress&) override {}
    void ended(const RunEnd&) override {}
};

TEST_P(BytesSent, IsWhatTheDeviceGotAndZeroWhenNothingWent) {
    const BytesCase& c = GetParam();
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    testing::TempImageFile image(testing::BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, testing::Pattern(1500)}}}));
    // Kept outside the block because the expected byte count is worked out from it after the
    // session is gone.
    DownloadPlan plan;
    {
        RunRecords records({.frontEnd = "cli", .station = "", .toolVersion = "1.2.0", .tag = ""},
                           {.enabled = true, .file = file, .station = "", .db = ""}, nullptr);
        VirtualClock time;
        testing::FakeSerialPort port{&time};
        Unheard observer;
        // Declared last so that it is destroyed first, while the observer, port, clock and records
        // it was given still exist.
        RunSession session(observer, port, time, &records);
        ImageLoad load = LoadImage(image.path());
        // The file itself loads; only the result is changed, so the refusal comes from the load's
        // status and not from the bytes on disk.
        if (c.how == BytesCase::How::ImageRefused) {
            load.status = LoadStatus::ChecksumMismatch;
            load.reason = "the CRC-32 does not match";
        }
        session.UseCheckedImage(image.path(), load);
        plan = session.plan();
        // Has to be set before the start below, which is where the port is claimed.
        if (c.how == BytesCase::How::PortRefused) port.failClaim("held by process 42");
        if (c.how == BytesCase::How::CalledOff) {
            session.RefuseStart("COM1", "COM1", EndWithoutRun(c.kind, Outcome::Cancelled));
        } else {
            const StartResult start =
                c.kind == RunKind::Download ? session.StartDownload("COM1", "COM1") : session.StartTest("COM1", "COM1");
            EXPECT_EQ(start.started, c.how == BytesCase::How::Runs);
            // Only a started run has an end to wait for. A refused start gets no End call from
            // here, yet its row is expected all the same.
            if (start.started) session.End(session.Wait());
        }
    }
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, c.kind == RunKind::Download ? "download" : "test");
    EXPECT_EQ(rows[0].outcome, OutcomeName(c.outcome));
    // Compared as an optional, so a missing value fails even where 0 is expected.
    EXPECT_EQ(rows[0].bytes_sent, std::optional<std::int64_t>(c.wholeImage ? ImageBytesSent(plan) : 0));
    EXPECT_TRUE(rows[0].exit_code.has_value());
}

// test_sent completes and still expects 0, because a test sends no image bytes. The names become
// part of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BytesSent,
    ::testing::Values(
        BytesCase{"download_complete", RunKind::Download, BytesCase::How::Runs, Outcome::Complete, true},
        BytesCase{"download_port_refused", RunKind::Download, BytesCase::How::PortRefused, Outcome::OpenFailed, false},
        BytesCase{"download_image_refused", RunKind::Download, BytesCase::How::ImageRefused, Outcome::FileError, false},
        BytesCase{"download_called_off", RunKind::Download, BytesCase::How::CalledOff, Outcome::Cancelled, false},
        BytesCase{"test_sent", RunKind::Test, BytesCase::How::Runs, Outcome::Complete, false},
        BytesCase{"test_port_refused", RunKind::Test, BytesCase::How::PortRefused, Outcome::OpenFailed, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A session that goes while its run is still under way (a window closed
// under it) still ends the run's record, as the run ended.
TEST(RunRecords, ASessionGoneMidRunStillEndsItsRecord) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    testing::TempImageFile image(testing::BuildTestImage({"PLAIN", std::nullopt, {{0x08010000, testing::Pattern(1500)}}}));
    {
        RunRecords records(WindowPlace(), {.enabled = true, .file = file, .station = "", .db = ""}, nullptr);
        VirtualClock time;
        testing::GatedClock clock{time};
        testing::FakeSerialPort port{&time};
        Unheard observer;
        RunSession session(observer, port, clock, &records);
        ASSERT_EQ(session.OpenImage(image.path()).status, LoadStatus::Loaded);
        // Held before the start, so the worker stops at its first wait instead of running through
        // the download in virtual time.
        clock.hold(true);
        ASSERT_TRUE(session.StartDownload("COM1", "COM1").started);
        // Returns once the worker sits in that wait, so the block ends with the run surely under
        // way. The session is destroyed first, while the records can still take the end.
        ASSERT_TRUE(clock.awaitHeldWait());
    }
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 1u);
    // Nothing here calls Cancel: the outcome comes from destroying the session. The run was held
    // before any image byte went out, hence 0 bytes below.
    EXPECT_EQ(rows[0].outcome, "cancelled");
    EXPECT_EQ(rows[0].exit_code, kExitCancelled);
    EXPECT_EQ(rows[0].bytes_sent, 0);
}

}  // namespace
}  // namespace tavrin
