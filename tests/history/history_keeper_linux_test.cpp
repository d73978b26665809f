// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "history/history_keeper.h"
#include "history/history_store.h"
#include "history/local_system.h"
#include "history/record_identity.h"
#include "history_folder.h"

namespace tavrin::history {
namespace {

using namespace std::chrono;
using testing::HistoryFolder;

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

// As root a file's mode bits do not stop a write: the case runs as nobody.
TEST(HistoryKeeper, ReadOnlyFileGivesOneWarningAndTheRunGoesOn) {
    HistoryFolder folder;
    { HistoryKeeper make({folder.file(), "", nullptr}); writeTwoRuns(make); }
    const pid_t child = fork();
    if (child == 0) {
        chmod(folder.file().c_str(), 0444);
        if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
        Warnings warnings;
        {
            HistoryKeeper keeper({folder.file(), "", warnings.callback()});
            writeTwoRuns(keeper);
        }
        const auto lines = warnings.taken();
        if (lines.size() != 1) _exit(11);
        if (lines[0].find("read") == std::string::npos) _exit(12);
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not drop root; 11: not one warning; 12: warning does not say read-only";
    EXPECT_EQ(rowsOf(folder.file()).size(), 2u);
}

}  // namespace
}  // namespace tavrin::history
