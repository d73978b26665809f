// SPDX-License-Identifier: MIT
// The run locks, the journal and the move aside on Windows's own calls
// (LockFileEx, FlushFileBuffers, MoveFileEx): they hold where SQLite is
// missing too (wine), so they are tried without it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "history/journal_file.h"
#include "history/lock_file.h"
#include "history/move_aside.h"
#include "history/record_journal.h"
#include "history_folder.h"

namespace tavrin::history {
namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LockFileOnWindows, HeldWhileItsHolderHasItFreeAfterAndAskingNeverTakesIt) {
    testing::HistoryFolder folder;
    const std::filesystem::path file = folder.path() / "run-1";
    EXPECT_EQ(ProbeLock(file), LockState::Unknown);
    std::string error;
    {
        auto held = HeldLock::Take(file, error);
        ASSERT_TRUE(held) << error;
        EXPECT_EQ(ProbeLock(file), LockState::Held);
        EXPECT_EQ(ProbeLock(file), LockState::Held);  // asking twice takes nothing
        EXPECT_FALSE(HeldLock::Take(file, error));
        EXPECT_EQ(error, "held by another process");
    }
    // Its holder gone, the file stays and says so.
    EXPECT_EQ(ProbeLock(file), LockState::Free);
    auto again = HeldLock::Take(file, error);
    ASSERT_TRUE(again) << error;
    again->Remove();
    again.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(JournalFileOnWindows, LinesAppendedAreTakenWholeOnceAndANewJournalStartsAfter) {
    testing::HistoryFolder folder;
    const std::filesystem::path journal = JournalFile(folder.file());
    std::string error;
    ASSERT_TRUE(AppendToJournal(journal, "one\n", error)) << error;
    ASSERT_TRUE(AppendToJournal(journal, "two\n", error)) << error;
    std::string taken;
    ASSERT_TRUE(TakeJournal(
        journal,
        [&](const std::string& content) {
            taken = content;
            return false;  // not added: it stays
        },
        error))
        << error;
    EXPECT_EQ(taken, "one\ntwo\n");
    EXPECT_EQ(contentOf(journal), "one\ntwo\n");
    ASSERT_TRUE(TakeJournal(
        journal, [&](const std::string&) { return true; }, error))
        << error;
    EXPECT_FALSE(std::filesystem::exists(journal));
    bool called = false;
    EXPECT_TRUE(TakeJournal(
        journal, [&](const std::string&) { return called = true; }, error));
    EXPECT_FALSE(called);
    ASSERT_TRUE(AppendToJournal(journal, "three\n", error)) << error;
    EXPECT_EQ(contentOf(journal), "three\n");
}

TEST(JournalFileOnWindows, JournalThatCannotBeMadeSaysWhy) {
    testing::HistoryFolder folder;
    std::string error;
    EXPECT_FALSE(AppendToJournal(folder.path() / "no-such-folder" / "history.sqlite.journal", "x\n", error));
    EXPECT_NE(error, "");
}

TEST(MoveAsideOnWindows, NeverMovesOverAnotherFile) {
    testing::HistoryFolder folder;
    std::ofstream(folder.path() / "damaged", std::ios::binary) << "damaged";
    std::ofstream(folder.path() / "taken", std::ios::binary) << "another copy";
    std::string error;
    EXPECT_EQ(MoveToNewName(folder.path() / "damaged", folder.path() / "taken", error), MoveResult::NameTaken);
    EXPECT_EQ(contentOf(folder.path() / "taken"), "another copy");
    EXPECT_EQ(MoveToNewName(folder.path() / "damaged", folder.path() / "free", error), MoveResult::Moved) << error;
    EXPECT_EQ(contentOf(folder.path() / "free"), "damaged");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "damaged"));
}

}  // namespace
}  // namespace tavrin::history
