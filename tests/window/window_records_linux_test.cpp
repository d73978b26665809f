// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>

#include "history/history_store.h"
#include "window/window_records.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Runs WindowRecords against a real history file in a temporary folder and reads the rows back
// through HistoryStore, with no window or serial port involved. Each test declares its Folder
// first and keeps the WindowRecords in an inner scope, so the recorder is destroyed before the
// file is checked and the folder is removed last. Runs are told as pairs of started and ended, and
// the checks compare what was passed in with what was stored or left out.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("tavrin-window-records-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        // The error_code overload reports a failed removal without throwing, which from a
        // destructor would end the test program. A symlink inside is removed itself, not its
        // target.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A store that does not open gives an empty list and its error is dropped, so callers check the
// row count before indexing.
std::vector<history::RunRecord> rowsOf(const fs::path& file) {
    std::string error;
    std::string warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    return store ? store->Find({}, error) : std::vector<history::RunRecord>{};
}

// What the window tells of a download and then a test becomes two rows of
// front end `window`, each with its own kind and end.
TEST(WindowRecords, EachRunOfTheWindowLeavesItsRow) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    std::vector<std::string> warnings;
    // Guards the warnings while the recorder lives; after the inner scope they are read without
    // it.
    std::mutex mutex;
    {
        WindowRecords records("1.2.0", {.enabled = true, .file = file, .station = "bench-3", .db = ""},
                              [&](const std::string& w) {
                                  std::lock_guard lock(mutex);
                                  warnings.push_back(w);
                              });
        ImageLoad load;
        load.status = LoadStatus::Loaded;
        load.fileSize = 3016;
        load.product = "VORTA M2";
        DownloadPlan plan;
        plan.dataBytes = 3000;
        records.started("download", "COM3", "COM3", "/srv/app.zpr", &load, &plan);
        records.ended("write_failed", "Write CommPort Fail", "the port hung up", 5, 1024);
        // A test has no image and no plan, hence the null pointers, and its end carries no byte
        // count.
        records.started("test", "COM3", "COM3", "", nullptr, nullptr);
        records.ended("complete", "Send Test Code !", "", 0, std::nullopt);
    }
    EXPECT_TRUE(warnings.empty());
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row.front_end, "window");
        EXPECT_EQ(row.station, "bench-3");
        // COM3 is recorded as the device it stands for, numbered one lower: /dev/ttyS2.
        EXPECT_EQ(row.device_path, "/dev/ttyS2");
        EXPECT_EQ(row.tool_version, "1.2.0");
    }
    // Picks the rows by kind, so the order in which Find returns them does not matter.
    const auto& download = rows[0].kind == "download" ? rows[0] : rows[1];
    const auto& test = rows[0].kind == "test" ? rows[0] : rows[1];
    EXPECT_EQ(download.outcome, "write_failed");
    EXPECT_EQ(download.reason, "the port hung up");
    EXPECT_EQ(download.bytes_sent, 1024);
    // The total is the plan's 3000 data bytes, not the 3016 of the image file.
    EXPECT_EQ(download.bytes_total, 3000);
    EXPECT_EQ(download.product, "VORTA M2");
    EXPECT_EQ(test.outcome, "complete");
    EXPECT_EQ(test.exit_code, 0);
}

TEST(WindowRecords, HistoryTurnedOffKeepsNothing) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    {
        WindowRecords records("1.2.0", {.enabled = false, .file = file, .station = "", .db = ""}, nullptr);
        records.started("test", "COM1", "COM1", "", nullptr, nullptr);
        records.ended("complete", "Send Test Code !", "", 0, std::nullopt);
    }
    // Checks the file itself, since rowsOf would also return nothing for a file that could not be
    // opened.
    EXPECT_FALSE(fs::exists(file));
}

// A station the settings file names beyond the bound is not kept (one
// warning, the host name instead); the device recorded is the one the
// port's name leads to, not the link the operator gave.
TEST(WindowRecords, BoundsTheStationAndRecordsTheDeviceBehindALink) {
    Folder folder;
    const fs::path file = folder.path / "history.sqlite";
    const fs::path link = folder.path / "adapter-link";
    // /dev/null exists on every Linux machine, so the link has a real device to lead to without an
    // adapter.
    fs::create_symlink("/dev/null", link);
    std::vector<std::string> warnings;
    std::mutex mutex;
    {
        WindowRecords records("1.2.0", {.enabled = true, .file = file, .station = std::string(300, 's'), .db = ""},
                              [&](const std::string& w) {
                                  std::lock_guard lock(mutex);
                                  warnings.push_back(w);
                              });
        records.started("test", link.string(), link.string(), "", nullptr, nullptr);
        records.ended("complete", "Send Test Code !", "", 0, std::nullopt);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("300 bytes, more than the 256 a record keeps"), std::string::npos) << warnings[0];
    const auto rows = rowsOf(file);
    ASSERT_EQ(rows.size(), 1u);
    // The host name differs between machines, so the row is compared with itself.
    EXPECT_EQ(rows[0].station, rows[0].host);
    EXPECT_EQ(rows[0].port, link.string());
    EXPECT_EQ(rows[0].device_path, "/dev/null");
}

}  // namespace
}  // namespace tavrin
