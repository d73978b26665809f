// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "history/history_store.h"
#include "history/local_system.h"
#include "history/lock_file.h"
#include "history/run_locks.h"
#include "history/record_identity.h"
#include "history/record_journal.h"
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

// A run's lock left by a process that has ended: the file is there, nobody holds it.
void leaveLockOfAGoneProcess(const std::filesystem::path& lock) {
    std::filesystem::create_directories(lock.parent_path());
    const pid_t child = fork();
    if (child == 0) {
        std::string error;
        auto held = HeldLock::Take(lock, error);
        _exit(held ? 0 : 1);  // ends holding it
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Before, the process id and host name decided: a live run whose id another
// process namespace reuses (or whose id is not ours to see) read as
// interrupted, and a dead one of another host stayed running for ever.
TEST(HistoryStore, RunningRowIsJudgedByItsRunsLockWhateverItsProcessIdAndHostSay) {
    HistoryFolder folder;
    auto store = openStore(folder.file());
    ASSERT_TRUE(store);
    enum class Lock { HeldByALiveRun, LeftByAGoneOne, None };
    struct Case {
        const char* name;
        Lock lock;
        std::string host;
        std::int64_t pid;
        const char* expected;
    };
    const std::int64_t gone = goneProcess();
    const Case cases[] = {
        {"live run, its pid gone here (another namespace's)", Lock::HeldByALiveRun, HostName(), gone, "running"},
        {"live run of another host name", Lock::HeldByALiveRun, "container-7", gone, "running"},
        {"dead run, its pid reused by a live process", Lock::LeftByAGoneOne, HostName(), ProcessId(), "interrupted"},
        {"dead run of another host name", Lock::LeftByAGoneOne, "container-7", 1, "interrupted"},
        {"older row, no lock, this host, process gone", Lock::None, HostName(), gone, "interrupted"},
        {"older row, no lock, this host, process alive", Lock::None, HostName(), ProcessId(), "running"},
        {"older row, no lock, another host", Lock::None, "another-station", gone, "running"},
    };
    std::vector<std::unique_ptr<HeldLock>> held;
    std::vector<std::string> ids;
    std::string error;
    int second = 0;
    for (const Case& c : cases) {
        RunRecord r = record("2026-12-16T08:00:0" + std::to_string(second++) + ".000Z", c.name);
        r.host = c.host;
        r.pid = c.pid;
        const std::filesystem::path lock = RunLockFile(folder.file(), r.id);
        if (c.lock == Lock::HeldByALiveRun) {
            std::filesystem::create_directories(lock.parent_path());
            held.push_back(HeldLock::Take(lock, error));
            ASSERT_TRUE(held.back()) << error;
        } else if (c.lock == Lock::LeftByAGoneOne) {
            leaveLockOfAGoneProcess(lock);
        }
        ASSERT_TRUE(store->Insert(r, error)) << error;
        ids.push_back(r.id);
    }
    auto outcomes = [&] {
        std::map<std::string, std::string> byPort;
        for (const RunRecord& r : store->Find({}, error)) byPort[r.port] = r.outcome;
        return byPort;
    };
    for (const Case& c : cases) EXPECT_EQ(outcomes()[c.name], c.expected) << c.name;

    // A writer makes it so, and removes the locks of the dead runs only.
    ASSERT_TRUE(store->MarkInterrupted(HostName(), error)) << error;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomes()[c.name], c.expected);
        const bool lockThere = std::filesystem::exists(RunLockFile(folder.file(), ids[i]));
        EXPECT_EQ(lockThere, c.lock == Lock::HeldByALiveRun);
    }
    const auto stats = store->Stats({.outcome = "interrupted"}, error);
    std::int64_t interrupted = 0;
    for (const StatsRow& row : stats) interrupted += row.count;
    EXPECT_EQ(interrupted, 3);
}

// A journal as a process that crashed while appending leaves it: whole lines
// are added (a start, and a whole record whose start never reached the file),
// the cut one is dropped, and the journal goes.
TEST(HistoryStore, JournalIsAddedAtOpenWithItsCutLastLineDropped) {
    HistoryFolder folder;
    RunRecord begun = record("2026-12-16T08:00:00.000Z", "COM1");
    RunRecord ended = record("2026-12-16T08:00:01.000Z", "COM2");
    const std::string endLine =
        JournalLine({ended, EndFields{"complete", "Download Complete!", "", 0, 3000}, IsoTimeNow()});
    std::ofstream(JournalFile(folder.file()), std::ios::binary)
        << JournalLine({begun, std::nullopt, ""}) << endLine << endLine.substr(0, 40);
    std::string error;
    std::string warning;
    auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(store) << error;
    EXPECT_NE(warning.find("2 records that an earlier run could not write"), std::string::npos) << warning;
    EXPECT_NE(warning.find("(1 unreadable lines dropped)"), std::string::npos) << warning;
    EXPECT_FALSE(std::filesystem::exists(JournalFile(folder.file())));
    std::map<std::string, std::string> outcomes;
    for (const RunRecord& r : store->Find({}, error)) outcomes[r.port] = r.outcome;
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{"COM1", "running"}, {"COM2", "complete"}}));
}

// Before, a name SQLite reads as a URI made no file at all: `mode=memory`
// kept the records in memory until the process ended.
TEST(HistoryStore, NameThatLooksLikeAUriIsAPlainFileName) {
    HistoryFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const std::string name = "file:history.sqlite?mode=memory&cache=shared";
    {
        auto store = openStore(name);
        ASSERT_TRUE(store);
        std::string error;
        EXPECT_TRUE(store->Insert(record("2026-12-16T08:00:00.000Z", "COM1"), error)) << error;
    }
    std::filesystem::current_path(before);
    ASSERT_TRUE(std::filesystem::is_regular_file(folder.path() / name));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "history.sqlite"));
    std::string error;
    auto reader = openStore(folder.path() / name, HistoryStore::Mode::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Find({}, error).size(), 1u);
}

// Runs `open` in a child, which must end within 5 s: a FIFO held the opener for ever.
std::string openInAChild(const std::filesystem::path& file, HistoryStore::Mode mode) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string error;
        std::string warning;
        const bool opened = HistoryStore::Open(file, mode, error, warning) != nullptr;
        const std::string said = opened ? "opened" : error;
        if (write(out[1], said.data(), said.size()) < 0) _exit(2);
        _exit(0);
    }
    close(out[1]);
    int status = -1;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        close(out[0]);
        return "hung";
    }
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    close(out[0]);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(HistoryStore, FifoDeviceOrFolderAsTheHistoryIsRefusedAtOnce) {
    HistoryFolder folder;
    const std::filesystem::path fifo = folder.path() / "fifo.sqlite";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        const char* expected;
    };
    const Case cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
        {folder.path(), "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        for (const auto mode : {HistoryStore::Mode::Read, HistoryStore::Mode::Write}) {
            SCOPED_TRACE(c.file.string() + (mode == HistoryStore::Mode::Read ? " read" : " write"));
            EXPECT_EQ(openInAChild(c.file, mode), c.expected);
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Fifty records, then the root of the started_at index overwritten: SQLite
// opens the file and reads its version; a read through the index fails.
void writeFileWithADamagedIndex(const std::filesystem::path& name) {
    {
        auto store = openStore(name);
        ASSERT_TRUE(store);
        std::string error;
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(store->Insert(record(IsoTimeNow(), "COM1", std::string(200, 't')), error));
    }
    // Page 4 is the started_at index's root (2 the records, 3 their ids).
    std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3 * 4096);
    file.write("\x0d\xff\xff\xff\xff", 5);
}

// A file whose index is damaged: SQLite opens it and reads its version; only
// a look at the whole file finds it. It is looked at when the last writer
// left without ending its run (its lock left behind) or a reader met the
// damage, not at every open. Before, it never was: every later run failed.
TEST(HistoryStore, DamageIsLookedForWhenTheLastWriterEndedUncleanlyOrAReaderMetIt) {
    enum class Sign { RunLockLeft, ReaderMetIt, None };
    struct Case {
        const char* name;
        Sign sign;
    };
    for (const Case c : {Case{"a run's lock left behind", Sign::RunLockLeft},
                         Case{"a reader met the damage", Sign::ReaderMetIt}, Case{"no sign", Sign::None}}) {
        SCOPED_TRACE(c.name);
        HistoryFolder folder;
        ASSERT_NO_FATAL_FAILURE(writeFileWithADamagedIndex(folder.file()));
        std::string error;
        std::string warning;
        if (c.sign == Sign::RunLockLeft) leaveLockOfAGoneProcess(RunLockFile(folder.file(), NewRecordId()));
        if (c.sign == Sign::ReaderMetIt) {
            auto reader = HistoryStore::Open(folder.file(), HistoryStore::Mode::Read, error, warning);
            ASSERT_TRUE(reader) << error;
            reader->Find({.since = "2000-01-01"}, error);  // through the index
            EXPECT_NE(error.find("malformed"), std::string::npos) << error;
            error.clear();
        }
        auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
        ASSERT_TRUE(store) << error;
        if (c.sign != Sign::None) {
            EXPECT_NE(warning.find("was moved to " + folder.file().string() + ".corrupt-"), std::string::npos)
                << warning;
            EXPECT_TRUE(store->Find({}, error).empty());
            EXPECT_TRUE(store->Insert(record(IsoTimeNow(), "COM2"), error)) << error;
            EXPECT_EQ(store->Find({}, error).size(), 1u) << error;
        } else {
            EXPECT_EQ(warning, "");
        }
    }
}

// A damaged file that someone still has open (a History window, another
// station's keeper) stays where it is until they let it go: moved under an
// open connection, that connection would write into the copy or the new file.
TEST(HistoryStore, DamagedFileIsMovedAsideOnlyOnceNobodyHasItOpen) {
    HistoryFolder folder;
    ASSERT_NO_FATAL_FAILURE(writeFileWithADamagedIndex(folder.file()));
    auto movedAside = [&folder] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            found += entry.path().filename().string().find(".corrupt-") != std::string::npos;
        return found;
    };
    std::string error;
    std::string warning;
    auto reader = HistoryStore::Open(folder.file(), HistoryStore::Mode::Read, error, warning);
    ASSERT_TRUE(reader) << error;
    reader->Find({.since = "2000-01-01"}, error);  // meets the damage
    ASSERT_NE(error.find("malformed"), std::string::npos) << error;
    error.clear();

    auto writer = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
    EXPECT_FALSE(writer);
    EXPECT_NE(error.find("another tavrin has it open"), std::string::npos) << error;
    EXPECT_EQ(movedAside(), 0);

    reader.reset();
    error.clear();
    writer = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(writer) << error;
    EXPECT_NE(warning.find("was moved to " + folder.file().string() + ".corrupt-"), std::string::npos) << warning;
    EXPECT_EQ(movedAside(), 1);
}

// Before, two processes that found the file damaged at once could rename one
// over the other's copy: the original was lost in 1 of 5 tries. Later, with
// the machine busy, about 1 round in 40 left an empty file in its place: a
// process that had opened the old file before it was moved took the new
// file's journal for its own and rolled the moved original back to nothing.
TEST(HistoryStore, ProcessesMovingADamagedFileAsideAtOnceKeepTheOriginalAndOneNewFile) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        HistoryFolder folder;
        const std::string garbage(8192, '\x5a');
        std::ofstream(folder.file(), std::ios::binary) << garbage;
        constexpr int kProcesses = 4;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[kProcesses];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                close(go[1]);
                char start;
                if (read(go[0], &start, 1) < 0) _exit(5);
                // As the keeper does: an open or a write that meets another
                // process in the middle of starting the new file ("database
                // is locked" at once, or its files moved away under it) is
                // tried again.
                const RunRecord mine = record(IsoTimeNow(), "COM" + std::to_string(getpid()));
                for (int attempt = 0; attempt < 100; ++attempt) {
                    std::string error;
                    std::string warning;
                    auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
                    if (store && store->Insert(mine, error)) _exit(0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                _exit(2);
            }
        }
        close(go[0]);
        close(go[1]);  // all start at once
        for (pid_t child : children) {
            int status = -1;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        int copies = 0;
        int others = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".corrupt-") == std::string::npos) continue;
            std::ifstream kept(entry.path(), std::ios::binary);
            (std::string(std::istreambuf_iterator<char>(kept), {}) == garbage ? copies : others)++;
        }
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(others, 0);
        std::string error;
        auto store = openStore(folder.file(), HistoryStore::Mode::Read);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->Find({}, error).size(), std::size_t{kProcesses}) << error;
    }
}

}  // namespace
}  // namespace tavrin::history
