// SPDX-License-Identifier: MIT
// What the History window shows, for both windows, from a real records file:
// the newest records first, at most kHistoryRows, text from outside escaped
// and long free text cut; no rows and no note without a file; a note
// naming the file and why when it cannot be read, and one saying records
// are off when the settings turn them off.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "history/record_identity.h"
#include "window/history_rows.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("tavrin-history-rows-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// One ended record per tag, a second apart, in the order given.
void WriteRecords(const fs::path& file, const std::vector<std::string>& tags) {
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(store) << error;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        history::RunRecord r;
        r.id = history::NewRecordId();
        r.kind = "download";
        r.started_at = history::IsoTime(
            std::chrono::system_clock::time_point(std::chrono::seconds(1765843200 + static_cast<long>(i))));
        r.port = "COM" + std::to_string(i % 4 + 1);
        r.outcome = "complete";
        r.tag = tags[i];
        ASSERT_TRUE(store->Insert(r, error)) << error;
    }
}

TEST(HistoryRows, TheNewestFirstAtMostTheLimitWithTextEscapedAndLongTextCut) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < kHistoryRows + 20; ++i) tags.push_back("SN" + std::to_string(i));
    tags[tags.size() - 2] = std::string(131072, 't');  // written before the bound
    tags.back() = "SN\x1b]0;x\x07";                     // a terminal would take it as a command
    WriteRecords(file, tags);

    const HistoryRows rows = ReadHistoryRows(file);
    EXPECT_EQ(rows.note, "");
    ASSERT_EQ(rows.lines.size(), kHistoryRows);
    ASSERT_EQ(rows.records.size(), kHistoryRows);
    const std::size_t tag = kSerialColumn;
    EXPECT_EQ(rows.lines[0].cells[tag], "SN\\x1B]0;x\\x07");
    EXPECT_EQ(rows.lines[1].cells[tag], std::string(299, 't') + "\u2026");
    EXPECT_EQ(rows.records[1].tag, std::string(131072, 't')) << "the export keeps it whole";
    EXPECT_EQ(rows.lines[2].cells[tag], "SN517");
    EXPECT_EQ(rows.lines[kHistoryRows - 1].cells[tag], "SN20");
    EXPECT_EQ(rows.lines[kHistoryRows - 1].cells[kPortColumn], "COM1");
    EXPECT_EQ(rows.lines[kHistoryRows - 1].cells[kOutcomeColumn], "Complete");
    for (std::size_t i = 0; i < rows.lines.size(); ++i) ASSERT_EQ(rows.lines[i].record, i);
}

TEST(HistoryRows, NoFileYetMeansNoRowsAndNoNote) {
    Folder folder;
    const fs::path file = folder.path / "missing.sqlite";
    const HistoryRows rows = ReadHistoryRows(file);
    EXPECT_TRUE(rows.lines.empty());
    EXPECT_EQ(rows.note, "");
    EXPECT_FALSE(fs::exists(file)) << "reading makes no file";
}

// The note says which file and why, escaped as all text from outside is.
TEST(HistoryRows, AFileThatCannotBeReadIsNamedInTheNote) {
    Folder folder;
    const fs::path file = folder.path / "history\x1b[2J.sqlite";
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    const HistoryRows rows = ReadHistoryRows(file);
    EXPECT_TRUE(rows.lines.empty());
    EXPECT_EQ(rows.note.rfind((folder.path / "history\\x1B[2J.sqlite").string() + ": ", 0), 0u) << rows.note;
    EXPECT_GT(rows.note.size(), (folder.path / "history\\x1B[2J.sqlite: ").string().size()) << "and why";
}

// Records off: the window says so rather than show an empty table, and
// does not read the file that is there.
TEST(HistoryRows, RecordsTurnedOffAreSaidSo) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    WriteRecords(file, {"SN1"});
    history::HistoryChoice choice;
    choice.enabled = false;
    choice.file = file;
    const HistoryRows rows = ReadHistoryRows(choice);
    EXPECT_TRUE(rows.lines.empty());
    EXPECT_EQ(rows.note, "Records are off: the settings file says enabled=false in its [history] section.");
    choice.enabled = true;
    EXPECT_EQ(ReadHistoryRows(choice).lines.size(), 1u);
    choice.file.clear();
    EXPECT_EQ(ReadHistoryRows(choice).note,
              "Records are unavailable: no home folder to keep them in.");
}

}  // namespace
}  // namespace tavrin
