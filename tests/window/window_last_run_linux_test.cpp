// SPDX-License-Identifier: MIT
// The station's last run that did not finish, read from real records (a
// SQLite file): said at start when this host's window left its newest run
// unfinished, not when that run ended or the run was another machine's or
// the command line's. And records another program holds never freeze the
// window: the last run's read is off its thread, the serial's check waits
// for a moment only, and the start then goes and says so.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "controller_rig.h"
#include "history/history_store.h"
#include "history/local_system.h"
#include "support/temp_folder_posix.h"
#include "window/last_run.h"
#include "window/local_time_text.h"
#include "window/serial_check.h"

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A process that has ended: the id a killed window's running row keeps.
std::int64_t GoneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

struct Row {
    const char* startedAt;
    const char* host;  // nullptr: this one
    const char* frontEnd;
    const char* outcome;  // "running": its process is gone
    const char* tag;
};

void WriteRows(const fs::path& file, const std::vector<Row>& rows) {
    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(store) << error;
    int n = 0;
    for (const Row& row : rows) {
        history::RunRecord r;
        r.id = "run-" + std::to_string(++n);
        r.kind = "download";
        r.started_at = row.startedAt;
        r.host = row.host ? row.host : history::HostName();
        r.front_end = row.frontEnd;
        r.port = "/dev/ttyUSB0";
        r.tag = row.tag;
        r.pid = GoneProcess();
        ASSERT_TRUE(store->Insert(r, error)) << error;
        if (std::string(row.outcome) != "running") {
            ASSERT_TRUE(store->Complete(r.id, {row.outcome, row.outcome, "", 0, 0}, row.startedAt, error)) << error;
        }
    }
}

struct LastRunCase {
    const char* name;
    std::vector<Row> rows;  // oldest first
    bool said;
};

TEST(LastRun, SaidOnlyForThisHostsWindowWhoseNewestRunDidNotFinish) {
    const char* t1 = "2026-12-18T09:00:00.000Z";
    const char* t2 = "2026-12-18T10:00:00.000Z";
    const LastRunCase cases[] = {
        {"killed during its download", {{t1, nullptr, "window", "complete", "0814"}, {t2, nullptr, "window", "running", "0815"}}, true},
        {"marked interrupted already", {{t2, nullptr, "window", "interrupted", "0815"}}, true},
        {"a later run finished", {{t1, nullptr, "window", "running", "0815"}, {t2, nullptr, "window", "write_failed", "0815"}}, false},
        {"another machine's", {{t1, nullptr, "window", "complete", "0814"}, {t2, "bench-2", "window", "interrupted", "0815"}}, false},
        {"the command line's", {{t1, nullptr, "window", "complete", "0814"}, {t2, nullptr, "cli", "running", "0815"}}, false},
        {"no runs", {}, false},
    };
    for (const LastRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path file = folder.path() / "history.sqlite";
        WriteRows(file, c.rows);
        const std::string expected = "The last run (SN 0815, /dev/ttyUSB0, " + LocalDateTimeOf(t2) + ") did not finish";
        EXPECT_EQ(LastRunNoticeIn(file, history::HostName(), "window"), c.said ? expected : "");
    }
    test::TempFolder none;
    EXPECT_EQ(LastRunNoticeIn(none.path() / "history.sqlite", history::HostName(), "window"), "") << "no file yet";
    EXPECT_FALSE(LocalLastRunLookup({.enabled = false, .file = none.path() / "h", .station = "", .db = ""}));
}

TEST(LastRun, TheWindowSaysItAtStartFromItsRecords) {
    test::TempFolder folder;
    const history::HistoryChoice choice{.enabled = true, .file = folder.path() / "history.sqlite", .station = "", .db = ""};
    WriteRows(choice.file, {{"2026-12-18T10:00:00.000Z", nullptr, "window", "running", ""}});
    ControllerRig rig({}, StationSetup{.settings = {}, .lookup = nullptr, .timeOfDay = nullptr,
                                       .lastRun = LocalLastRunLookup(choice)});
    const std::string expected =
        "The last run (/dev/ttyUSB0, " + LocalDateTimeOf("2026-12-18T10:00:00.000Z") + ") did not finish";
    EXPECT_TRUE(rig.view.pumpUntil([&] { return rig.view.status() == expected; })) << rig.view.status();
}

// A read held until the test lets it go.
struct HeldRead {
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    LastRunLookup lookup() {
        return [gate = release->get_future().share()] {
            gate.wait();
            return std::string("The last run (SN 1, COM1, 2026-12-18 10:00) did not finish");
        };
    }
};

TEST(LastRun, NotSaidOnceARunHasStarted) {
    HeldRead held;
    ControllerRig rig({}, StationSetup{.settings = {}, .lookup = nullptr, .timeOfDay = nullptr, .lastRun = held.lookup()});
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.controller.OnBnClickedTest();
    ASSERT_TRUE(rig.idleAgain());
    held.release->set_value();
    rig.view.pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(rig.view.status().find("The last run"), std::string::npos) << rig.view.status();
}

// Another program holds the records (SQLite's exclusive lock) for longer
// than any read waits.
class HeldRecords {
public:
    explicit HeldRecords(const fs::path& file) {
        std::string error, warning;
        store_ = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
        EXPECT_TRUE(store_) << error;
        EXPECT_TRUE(store_ && store_->Execute("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                                              " UPDATE records SET message = message;",
                                              error))
            << error;
    }
    ~HeldRecords() { release(); }
    void release() {
        std::string error;
        if (store_) store_->Execute("COMMIT", error);
        store_.reset();
    }

private:
    std::unique_ptr<history::HistoryStore> store_;
};

TEST(LastRun, RecordsAnotherProgramHoldsNeverFreezeTheWindow) {
    test::TempFolder folder;
    const history::HistoryChoice choice{.enabled = true, .file = folder.path() / "history.sqlite", .station = "", .db = ""};
    WriteRows(choice.file, {{"2026-12-18T10:00:00.000Z", nullptr, "window", "running", "0815"}});
    HeldRecords held(choice.file);

    const auto before = std::chrono::steady_clock::now();
    ControllerRig rig({}, StationSetup{.settings = {},
                                       .lookup = LocalRecordsLookup(choice),
                                       .timeOfDay = nullptr,
                                       .lastRun = LocalLastRunLookup(choice),
                                       .checkBound = 300ms});
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.view.typeSerial("0816", rig.controller);
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    // A read of these records waits 10 s for the lock: the window went on
    // long before.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_TRUE(rig.controller.engine().IsBusy()) << "the unit's start goes";
    EXPECT_NE(rig.view.status().find("The serial could not be checked against earlier runs: the records did not "
                                     "answer within 300 ms"),
              std::string::npos)
        << rig.view.status();
    rig.clock.hold(false);
    ASSERT_TRUE(rig.idleAgain());
    held.release();
}

}  // namespace
}  // namespace tavrin::testing
