// SPDX-License-Identifier: MIT
// The history file in trouble, as a station meets it: locked by another
// program for the whole run, or not a file at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_exit_codes.h"
#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using json = nlohmann::json;
using std::chrono::seconds;
using testcli::CliProcess;
using testcli::RunCli;

// Runs the command line on a history path it cannot use, then judges the run by its exit code and
// by how many stderr lines hold a given phrase. Both tests count those lines here, so a message
// printed twice fails just as a missing one does. The lock test needs its order kept: fill the
// file, lock it, run, unlock, then list, since the listing is what brings the journal's row into
// the file.
std::vector<std::string> linesAbout(const std::string& text, const std::string& word) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(word) != std::string::npos) found.push_back(line);
    }
    return found;
}

// Before, the run said nothing, exited 0, and its row stayed `running`, to be
// read as "interrupted" later: a good unit's record said it failed.
TEST(HistoryFileTrouble, RunWhileAnotherProgramLocksTheFileKeepsItsEndInTheJournalForTheNextRun) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    // An unlocked run first, so that the lock falls on a real history that already holds one
    // complete row.
    ASSERT_EQ(RunCli({"test", "--port", "virtual", "--history", file}).exitCode, kExitOk);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement;
    // the run below can write nothing to the file until the COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto locked = RunCli({"test", "--port", "virtual", "--history", file, "--tag", "under lock"});
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(locked.exitCode, kExitOk) << locked.err;
    const auto kept = linesAbout(locked.err, "kept in " + file + ".journal");
    EXPECT_EQ(kept.size(), 1u) << locked.err;

    const auto listed = RunCli({"history", "--history", file, "--json"});
    ASSERT_EQ(listed.exitCode, kExitOk) << listed.err;
    EXPECT_EQ(linesAbout(listed.err, "were added from " + file + ".journal").size(), 1u) << listed.err;
    std::istringstream rows(listed.out);
    int complete = 0;
    bool tagged = false;
    for (std::string line; std::getline(rows, line);) {
        const json row = json::parse(line);
        // Each comparison adds 0 or 1: the unlocked run and the journalled one make 2, and a row
        // left at any other outcome would make it 1.
        complete += row["outcome"] == "complete";
        tagged = tagged || row["tag"] == "under lock";
    }
    EXPECT_EQ(complete, 2) << listed.out;
    EXPECT_TRUE(tagged) << listed.out;
    EXPECT_FALSE(std::filesystem::exists(file + ".journal"));
}

// Before, `history` on a FIFO waited for ever, and a run gave no warning.
TEST(HistoryFileTrouble, FifoOrDeviceAsTheHistoryIsRefusedWithAReasonAndTheRunGoesOn) {
    const testcli::TempDir dir;
    const std::string fifo = dir.file("history.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* reason;
    };
    // The same reason is expected from both commands, but only `history` fails by it; a test keeps
    // its own exit code.
    const Case cases[] = {
        {{"history", "--history", fifo}, kExitHistoryUnavailable, "it is a FIFO, not a regular file"},
        {{"history", "--history", "/dev/zero", "--json"},
         kExitHistoryUnavailable,
         "it is a device, not a regular file"},
        {{"test", "--port", "virtual", "--history", fifo}, kExitOk, "it is a FIFO, not a regular file"},
        {{"test", "--port", "virtual", "--history", "/dev/null"}, kExitOk, "it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // Opening a FIFO to read can block until a writer comes, and none does here, so the wait
        // has a limit.
        CliProcess run(c.args);
        ASSERT_EQ(run.wait(seconds(20)), c.exitCode) << run.err();
        EXPECT_EQ(linesAbout(run.err(), c.reason).size(), 1u) << run.err();
        const std::string err = run.err();
        // The check above would pass with a second, unrelated warning; counting line breaks does
        // not.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line in all: " << err;
    }
    // A refusal must also leave the path as it was, not replaced by a new database.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
}  // namespace tavrin
