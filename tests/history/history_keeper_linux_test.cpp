// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "history/history_keeper.h"
#include "history/history_store.h"
#include "history/local_system.h"
#include "history/record_identity.h"
#include "history/record_journal.h"
#include "history_folder.h"

namespace tavrin::history {
namespace {

using namespace std::chrono;
using testing::HistoryFolder;

// Tries again within milliseconds, so that the cases take no time.
const RetryDelays kQuickRetry{5ms, 20ms};

// The warnings a keeper gave, from its thread.
struct Warnings {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> callback() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

RunRecord started(const std::string& port) {
    RunRecord r;
    r.id = NewRecordId();
    r.kind = "download";
    r.started_at = IsoTimeNow();
    r.host = HostName();
    r.port = port;
    r.pid = ProcessId();
    return r;
}

std::vector<RunRecord> rowsOf(const std::filesystem::path& file) {
    std::string error;
    std::string warning;
    auto store = HistoryStore::Open(file, HistoryStore::Mode::Read, error, warning);
    if (!store) return {};
    return store->Find({}, error);
}

// Two runs, begun and ended, as a command with two ports writes them.
void writeTwoRuns(HistoryKeeper& keeper) {
    for (const char* port : {"COM1", "COM2"}) {
        RunRecord r = started(port);
        const std::string id = r.id;
        keeper.Begin(std::move(r));
        keeper.End(id, {"complete", "Download Complete!", "", 0, 3000});
    }
}

TEST(HistoryKeeper, WritesTheRowAtTheStartAndCompletesItAtTheEnd) {
    HistoryFolder folder;
    Warnings warnings;
    HistoryKeeper keeper({folder.path() / "new" / "history.sqlite", "", warnings.callback()});
    RunRecord r = started("COM3");
    const std::string id = r.id;
    keeper.Begin(std::move(r));
    // The running row is there before the run ends: a crash now leaves a trace.
    for (int i = 0; i < 200 && rowsOf(folder.path() / "new" / "history.sqlite").empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const auto running = rowsOf(folder.path() / "new" / "history.sqlite");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].outcome, "running");
    keeper.End(id, {"cancelled", "cancelled", "", 4, 1024});
    keeper.Close();
    const auto ended = rowsOf(folder.path() / "new" / "history.sqlite");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].outcome, "cancelled");
    EXPECT_EQ(ended[0].exit_code, 4);
    EXPECT_EQ(ended[0].bytes_sent, 1024);
    EXPECT_NE(ended[0].ended_at, "");
    EXPECT_TRUE(warnings.taken().empty());
}

TEST(HistoryKeeper, HistoryThatCannotBeOpenedGivesOneWarningAndHoldsNothing) {
    HistoryFolder folder;
    std::ofstream(folder.path() / "a-file") << "x";  // no folder can be made under it
    Warnings warnings;
    const auto before = steady_clock::now();
    {
        HistoryKeeper keeper({folder.path() / "a-file" / "history.sqlite", "", warnings.callback()});
        writeTwoRuns(keeper);
        writeTwoRuns(keeper);
    }
    EXPECT_LT(steady_clock::now() - before, 1s);
    const auto lines = warnings.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot be opened"), std::string::npos) << lines[0];
}

TEST(HistoryKeeper, DamagedFileIsMovedAsideWithAWarningAndTheRunsWritten) {
    HistoryFolder folder;
    std::ofstream(folder.file(), std::ios::binary) << std::string(4096, '\x01');
    Warnings warnings;
    {
        HistoryKeeper keeper({folder.file(), "", warnings.callback()});
        writeTwoRuns(keeper);
    }
    const auto lines = warnings.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(".corrupt-"), std::string::npos) << lines[0];
    EXPECT_EQ(rowsOf(folder.file()).size(), 2u);
}

TEST(HistoryKeeper, FileLockedByAnotherWriterNeverHoldsTheCaller) {
    HistoryFolder folder;
    { HistoryKeeper make({folder.file(), "", nullptr}); writeTwoRuns(make); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder.file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Warnings warnings;
    auto before = steady_clock::now();
    HistoryKeeper keeper({folder.file(), "", warnings.callback()});
    writeTwoRuns(keeper);
    EXPECT_LT(steady_clock::now() - before, 50ms);  // Begin and End only queue
    before = steady_clock::now();
    keeper.Close(300ms);  // gives up waiting; the writes stay with their thread
    EXPECT_LT(steady_clock::now() - before, 1s);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// As root a file's mode bits do not stop a write: the case runs as nobody,
// in a folder it cannot write either, so the journal cannot be kept.
TEST(HistoryKeeper, ReadOnlyFileAndFolderWarnOfTheFileThenOfTheJournalAndTheRunGoesOn) {
    HistoryFolder folder;
    { HistoryKeeper make({folder.file(), "", nullptr}); writeTwoRuns(make); }
    const pid_t child = fork();
    if (child == 0) {
        chmod(folder.file().c_str(), 0444);
        chmod(folder.path().c_str(), 0555);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
        Warnings warnings;
        {
            HistoryKeeper keeper({folder.file(), "", warnings.callback(), kQuickRetry, 20});
            writeTwoRuns(keeper);
            keeper.Close(200ms);
        }
        const auto lines = warnings.taken();
        if (lines.size() != 2) _exit(11);
        if (lines[0].find("read") == std::string::npos) _exit(12);
        if (lines[1].find("nor kept in " + JournalFile(folder.file()).string()) == std::string::npos) _exit(13);
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    chmod(folder.path().c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not drop root; 11: not two warnings; 12: the first does not say "
                                         "read-only; 13: the second does not say the journal could not be kept";
    EXPECT_EQ(rowsOf(folder.file()).size(), 2u);
}

// Another program holds the file (here SQLite's own exclusive lock, from a
// connection of this process) for longer than any busy timeout.
class ForeignLock {
public:
    explicit ForeignLock(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode=WAL; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~ForeignLock() { release(); }
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Polls for what another thread or process writes; false after 5 s.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

std::vector<std::string> outcomesOf(const std::filesystem::path& file) {
    std::vector<std::string> outcomes;
    for (const RunRecord& r : rowsOf(file)) outcomes.push_back(r.port + " " + r.outcome);
    return outcomes;
}

const std::vector<std::string> kTwoComplete = {"COM2 complete", "COM1 complete"};

TEST(RetryDelay, DoublesFromTheFirstUpToTheMost) {
    const RetryDelays delays{250ms, 1000ms};
    struct Case {
        int failures;
        milliseconds expected;
    };
    for (const Case& c : {Case{1, 250ms}, Case{2, 500ms}, Case{3, 1000ms}, Case{4, 1000ms}, Case{1000, 1000ms}}) {
        EXPECT_EQ(RetryDelay(delays, c.failures), c.expected) << c.failures;
    }
}

// Before, the first failed write was the last one tried: the run's end was
// lost, silently, and so was every later record of the process.
TEST(HistoryKeeper, WriteThatFailsIsTriedAgainUntilTheLockGoesAndLaterRecordsFollow) {
    struct Case {
        const char* name;
        bool firstRunBeforeTheLock;
    };
    for (const Case c : {Case{"locked from the start", false}, Case{"locked after a first run", true}}) {
        SCOPED_TRACE(c.name);
        HistoryFolder folder;
        { HistoryKeeper make({folder.file(), "", nullptr}); }
        Warnings warnings;
        HistoryKeeper keeper({folder.file(), "", warnings.callback(), kQuickRetry, 20});
        std::optional<ForeignLock> lock;
        if (c.firstRunBeforeTheLock) {
            RunRecord first = started("COM0");
            const std::string id = first.id;
            keeper.Begin(std::move(first));
            keeper.End(id, {"complete", "Download Complete!", "", 0, 3000});
            ASSERT_TRUE(
                eventually([&] { return outcomesOf(folder.file()) == std::vector<std::string>{"COM0 complete"}; }));
        }
        lock.emplace(folder.file());
        writeTwoRuns(keeper);
        ASSERT_TRUE(eventually([&] { return !warnings.taken().empty(); }));
        std::this_thread::sleep_for(100ms);  // several tries fail meanwhile
        lock->release();
        ASSERT_TRUE(eventually([&] {
            auto rows = outcomesOf(folder.file());
            if (c.firstRunBeforeTheLock && !rows.empty()) rows.pop_back();
            return rows == kTwoComplete;
        }));
        keeper.Close();
        const auto lines = warnings.taken();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("cannot be written now: database is locked"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("can be written again"), std::string::npos) << lines[1];
        EXPECT_FALSE(std::filesystem::exists(JournalFile(folder.file())));
    }
}

// Before, a file locked for the whole run lost the run's end: the row stayed
// `running` and read as interrupted later, with no warning at all.
TEST(HistoryKeeper, RecordsStillLockedOutAtCloseGoToTheJournalAndTheNextOpenerAddsThem) {
    struct Case {
        const char* name;
        HistoryStore::Mode nextOpener;
    };
    for (const Case c : {Case{"a writer", HistoryStore::Mode::Write}, Case{"a reader", HistoryStore::Mode::Read}}) {
        SCOPED_TRACE(c.name);
        HistoryFolder folder;
        { HistoryKeeper make({folder.file(), "", nullptr}); }
        ForeignLock lock(folder.file());
        Warnings warnings;
        {
            HistoryKeeper keeper({folder.file(), "", warnings.callback(), kQuickRetry, 20});
            writeTwoRuns(keeper);
            keeper.Close(200ms);
        }
        const auto lines = warnings.taken();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find("4 records could not be written"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("kept in " + JournalFile(folder.file()).string()), std::string::npos) << lines[1];
        ASSERT_TRUE(std::filesystem::exists(JournalFile(folder.file())));
        lock.release();

        std::string error;
        std::string warning;
        auto store = HistoryStore::Open(folder.file(), c.nextOpener, error, warning);
        ASSERT_TRUE(store) << error;
        EXPECT_NE(warning.find("4 records that an earlier run could not write"), std::string::npos) << warning;
        std::vector<std::string> outcomes;
        for (const RunRecord& r : store->Find({}, error)) outcomes.push_back(r.port + " " + r.outcome);
        EXPECT_EQ(outcomes, kTwoComplete);
        EXPECT_FALSE(std::filesystem::exists(JournalFile(folder.file())));
    }
}

// A server that takes the connection and never answers holds its send for
// seconds; the file gets every record meanwhile.
TEST(HistoryKeeper, SendStuckOnASilentServerNeverHoldsARecordFromTheFile) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 8), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silent = "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) + " dbname=records";

    HistoryFolder folder;
    HistoryKeeper keeper({folder.file(), silent, nullptr});
    RunRecord first = started("COM1");
    const std::string firstId = first.id;
    keeper.Begin(std::move(first));
    keeper.End(firstId, {"complete", "Download Complete!", "", 0, 3000});
    ASSERT_TRUE(eventually([&] { return outcomesOf(folder.file()) == std::vector<std::string>{"COM1 complete"}; }));
    // The send of the first record has begun and hangs on the server now.
    const auto before = steady_clock::now();
    RunRecord second = started("COM2");
    const std::string secondId = second.id;
    keeper.Begin(std::move(second));
    keeper.End(secondId, {"complete", "Download Complete!", "", 0, 3000});
    ASSERT_TRUE(eventually([&] { return outcomesOf(folder.file()) == kTwoComplete; }));
    EXPECT_LT(steady_clock::now() - before, 1s);
    keeper.Close(100ms);
    close(server);
}

// A file damaged past its first page: SQLite opens it, and the first write
// into the records reports it. Before, that write and every later one failed
// ("database disk image is malformed") and the records were lost.
TEST(HistoryKeeper, WriteThatMeetsDamageMovesTheFileAsideAndTheRunGoesIntoTheNewOne) {
    HistoryFolder folder;
    {
        HistoryKeeper make({folder.file(), "", nullptr});
        writeTwoRuns(make);
    }
    {
        // Page 2 is the records table's root: its page type byte made nonsense.
        std::fstream file(folder.file(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file.put('\x7f');
    }
    Warnings warnings;
    {
        HistoryKeeper keeper({folder.file(), "", warnings.callback(), kQuickRetry, 20});
        writeTwoRuns(keeper);
    }
    EXPECT_EQ(outcomesOf(folder.file()), kTwoComplete);
    const auto lines = warnings.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("was moved to " + folder.file().string() + ".corrupt-"), std::string::npos) << lines[0];
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        aside += entry.path().filename().string().find(".corrupt-") != std::string::npos &&
                 !entry.path().filename().string().ends_with("-wal");
    }
    EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace tavrin::history
