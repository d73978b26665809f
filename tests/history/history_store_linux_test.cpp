// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "history/history_store.h"
#include "history/local_system.h"
#include "history/record_identity.h"
#include "history_folder.h"

// The cases name only the filter fields they set; the others stay empty.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavrin::history {
namespace {

using testing::HistoryFolder;

std::unique_ptr<HistoryStore> openStore(const std::filesystem::path& file, HistoryStore::Mode mode = HistoryStore::Mode::Write) {
    std::string error;
    std::string warning;
    auto store = HistoryStore::Open(file, mode, error, warning);
    EXPECT_TRUE(store) << error;
    EXPECT_EQ(warning, "");
    return store;
}

RunRecord record(const std::string& startedAt, const std::string& port, const std::string& tag = "") {
    RunRecord r;
    r.id = NewRecordId();
    r.kind = "download";
    r.started_at = startedAt;
    r.host = HostName();
    r.station = "line-1";
    r.front_end = "cli";
    r.port = port;
    r.image_size = 3016;
    r.tag = tag;
    r.pid = ProcessId();
    return r;
}

// A process that has ended: its id names no process any more.
std::int64_t goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

int userVersion(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    sqlite3_step(s);
    const int version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return version;
}

TEST(HistoryStore, RowStartsRunningAndIsCompletedWithEveryFieldKept) {
    HistoryFolder folder;
    auto store = openStore(folder.file());
    ASSERT_TRUE(store);
    RunRecord r = record("2026-12-16T08:00:00.000Z", "COM3", "SN 0001, \"rev B\"");
    r.product = "VORTA M2";
    r.image_crc32 = "0badf00d";
    r.bytes_total = 3000;
    std::string error;
    ASSERT_TRUE(store->Insert(r, error)) << error;
    auto found = store->Find({}, error);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].outcome, "running");
    EXPECT_EQ(found[0].ended_at, "");

    ASSERT_TRUE(store->Complete(r.id, {"write_failed", "Write CommPort Fail", "hung up", 5, 1024},
                                "2026-12-16T08:00:30.500Z", error))
        << error;
    found = store->Find({}, error);
    ASSERT_EQ(found.size(), 1u);
    const RunRecord& back = found[0];
    EXPECT_EQ(back.id, r.id);
    EXPECT_EQ(back.outcome, "write_failed");
    EXPECT_EQ(back.message, "Write CommPort Fail");
    EXPECT_EQ(back.reason, "hung up");
    EXPECT_EQ(back.exit_code, 5);
    EXPECT_EQ(back.bytes_sent, 1024);
    EXPECT_EQ(back.bytes_total, 3000);
    EXPECT_EQ(back.image_size, 3016);
    EXPECT_EQ(back.tag, r.tag);
    EXPECT_EQ(back.ended_at, "2026-12-16T08:00:30.500Z");
    EXPECT_EQ(back.product, "VORTA M2");
    EXPECT_EQ(back.image_crc32, "0badf00d");
    EXPECT_EQ(userVersion(folder.file()), kSchemaVersion);
}

TEST(HistoryStore, FiltersAndLimitTakeTheNewestMatchingRows) {
    HistoryFolder folder;
    auto store = openStore(folder.file());
    ASSERT_TRUE(store);
    std::string error;
    const char* starts[] = {"2026-12-14T23:59:59.999Z", "2026-12-15T00:00:00.000Z", "2026-12-15T12:00:00.000Z",
                            "2026-12-16T00:00:00.000Z"};
    for (const char* start : starts) {
        RunRecord r = record(start, std::string(start).substr(11, 2) == "12" ? "COM4" : "COM3", "T");
        ASSERT_TRUE(store->Insert(r, error));
        ASSERT_TRUE(store->Complete(r.id, {"complete", "Download Complete!", "", 0, 3000}, start, error));
    }
    struct Case {
        RecordFilter filter;
        std::vector<std::string> expected;  // started_at, newest first
    };
    const Case cases[] = {
        {{}, {starts[3], starts[2], starts[1], starts[0]}},
        {{.limit = 2}, {starts[3], starts[2]}},
        {{.since = "2026-12-15"}, {starts[3], starts[2], starts[1]}},
        {{.until = "2026-12-15"}, {starts[2], starts[1], starts[0]}},
        {{.since = "2026-12-15", .until = "2026-12-15T11"}, {starts[1]}},
        {{.port = "COM4"}, {starts[2]}},
        {{.outcome = "cancelled"}, {}},
        {{.tag = "T", .limit = 1}, {starts[3]}},
        {{.tag = "t"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.since + " " + c.filter.until + " " + c.filter.port + " " + c.filter.outcome);
        std::vector<std::string> got;
        for (const RunRecord& r : store->Find(c.filter, error)) got.push_back(r.started_at);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(error, "");
    }
    const auto stats = store->Stats({}, error);
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0].day, "2026-12-16");
    EXPECT_EQ(stats[1].day, "2026-12-15");
    EXPECT_EQ(stats[1].port, "COM3");
    EXPECT_EQ(stats[1].count, 1);
    EXPECT_EQ(stats[2].port, "COM4");
    EXPECT_EQ(stats[3].day, "2026-12-14");
}

TEST(HistoryStore, RunningRowOfAProcessThatIsGoneReadsAsInterrupted) {
    HistoryFolder folder;
    auto store = openStore(folder.file());
    ASSERT_TRUE(store);
    std::string error;
    RunRecord alive = record("2026-12-16T08:00:00.000Z", "COM1");
    RunRecord crashed = record("2026-12-16T08:00:01.000Z", "COM2");
    crashed.pid = goneProcess();
    RunRecord elsewhere = record("2026-12-16T08:00:02.000Z", "COM3");
    elsewhere.host = "another-station";
    elsewhere.pid = crashed.pid;  // gone here, but that says nothing of the other machine
    for (const RunRecord* r : {&alive, &crashed, &elsewhere}) ASSERT_TRUE(store->Insert(*r, error));

    auto outcomes = [&](const RecordFilter& filter) {
        std::vector<std::string> got;
        for (const RunRecord& r : store->Find(filter, error)) got.push_back(r.port + " " + r.outcome);
        return got;
    };
    EXPECT_EQ(outcomes({}), (std::vector<std::string>{"COM3 running", "COM2 interrupted", "COM1 running"}));
    EXPECT_EQ(outcomes({.outcome = "interrupted"}), (std::vector<std::string>{"COM2 interrupted"}));
    EXPECT_EQ(outcomes({.outcome = "running"}), (std::vector<std::string>{"COM3 running", "COM1 running"}));
    const auto stats = store->Stats({.outcome = "interrupted"}, error);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].port, "COM2");
    EXPECT_TRUE(store->Unforwarded(10, error).empty());  // running rows wait

    // A writer opening the file makes it so for good, and then it goes to the server.
    ASSERT_TRUE(store->MarkInterrupted(HostName(), error)) << error;
    const auto pending = store->Unforwarded(10, error);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, crashed.id);
    EXPECT_EQ(pending[0].outcome, "interrupted");
}

TEST(HistoryStore, FileOfTheFirstSchemaIsMigratedWithItsRowsKept) {
    HistoryFolder folder;
    {
        // As version 1 wrote it: no forwarded_at.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.file().c_str(), &db), SQLITE_OK);
        const char* v1 =
            "CREATE TABLE records (id TEXT PRIMARY KEY, kind TEXT, started_at TEXT, ended_at TEXT, host TEXT,"
            " user TEXT, station TEXT, front_end TEXT, tool_version TEXT, port TEXT, device_path TEXT,"
            " adapter TEXT, image_path TEXT, image_size INTEGER, image_crc32 TEXT, product TEXT,"
            " product_hex TEXT, sequence TEXT, bytes_sent INTEGER, bytes_total INTEGER, outcome TEXT,"
            " message TEXT, reason TEXT, exit_code INTEGER, tag TEXT, pid INTEGER);"
            "CREATE INDEX records_started_at ON records(started_at);"
            "INSERT INTO records (id, kind, started_at, outcome, port, exit_code) VALUES"
            " ('old-1', 'download', '2026-01-02T03:04:05.006Z', 'complete', 'COM1', 0);"
            "PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = openStore(folder.file());
    ASSERT_TRUE(store);
    EXPECT_EQ(userVersion(folder.file()), kSchemaVersion);
    std::string error;
    const auto found = store->Find({}, error);
    ASSERT_EQ(found.size(), 1u) << error;
    EXPECT_EQ(found[0].id, "old-1");
    // The new column works: the old row waits to be forwarded, then does not.
    ASSERT_EQ(store->Unforwarded(10, error).size(), 1u) << error;
    ASSERT_TRUE(store->MarkForwarded({"old-1"}, IsoTimeNow(), error)) << error;
    EXPECT_TRUE(store->Unforwarded(10, error).empty());
}

TEST(HistoryStore, FileOfANewerSchemaIsLeftAlone) {
    HistoryFolder folder;
    {
        sqlite3* db = nullptr;
        sqlite3_open(folder.file().c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE records (id TEXT); PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string error;
    std::string warning;
    EXPECT_FALSE(HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning));
    EXPECT_NE(error.find("newer tavrin"), std::string::npos) << error;
    EXPECT_EQ(userVersion(folder.file()), 99);
}

TEST(HistoryStore, DamagedFileIsMovedAsideWithAWarningAndANewOneStarted) {
    HistoryFolder folder;
    const std::string garbage(8192, '\x5a');
    std::ofstream(folder.file(), std::ios::binary) << garbage;
    std::string error;
    std::string warning;
    auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(store) << error;
    EXPECT_NE(warning.find("moved to " + folder.file().string() + ".corrupt-"), std::string::npos) << warning;
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().filename().string().starts_with("history.sqlite.corrupt-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    EXPECT_TRUE(store->Insert(record("2026-12-16T08:00:00.000Z", "COM1"), error)) << error;
    EXPECT_EQ(CorruptFileName("/x/history.sqlite", "2026-12-16T01:02:03.456Z"),
              std::filesystem::path("/x/history.sqlite.corrupt-20261216T010203Z"));
}

TEST(HistoryStore, TwoProcessesWritingAtOnceLoseNoRow) {
    HistoryFolder folder;
    constexpr int kPerProcess = 100;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            // Each opens the file itself, the first one creating it.
            std::string error;
            std::string warning;
            auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
            if (!store) {
                fprintf(stderr, "open: %s\n", error.c_str());
                _exit(2);
            }
            for (int i = 0; i < kPerProcess; ++i) {
                RunRecord r = record(IsoTimeNow(), "COM" + std::to_string(getpid()));
                if (!store->Insert(r, error)) _exit(3);
                if (!store->Complete(r.id, {"complete", "Download Complete!", "", 0, 1}, IsoTimeNow(), error)) _exit(4);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto store = openStore(folder.file(), HistoryStore::Mode::Read);
    ASSERT_TRUE(store);
    std::string error;
    const auto rows = store->Find({.outcome = "complete"}, error);
    EXPECT_EQ(rows.size(), 2u * kPerProcess) << error;
}

}  // namespace
}  // namespace tavrin::history
