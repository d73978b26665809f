// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <mutex>

#include "history/history_keeper.h"
#include "history/history_store.h"
#include "history/record_identity.h"
#include "history/sqlite_api.h"
#include "history_folder.h"

namespace tavrin::history {
namespace {

// Windows 10 (1607) and later have winsqlite3.dll and keep the records;
// without it (older Windows, wine) the history is off with one warning and
// the runs go on.
TEST(HistoryKeeperOnWindows, KeepsTheRecordsWhereWindowsHasSqliteElseWarnsOnce) {
    testing::HistoryFolder folder;
    // The callback takes this on each call, so a warning may arrive on a thread other than the
    // test's.
    std::mutex mutex;
    std::vector<std::string> warnings;
    {
        // Lives in an inner block so that it is destroyed before the checks below read the
        // warnings without the lock and open the file.
        HistoryKeeper keeper({folder.file(), "", [&](const std::string& line) {
                                  std::lock_guard lock(mutex);
                                  warnings.push_back(line);
                              }});
        // Three runs tell one warning per keeper from one per run: without SQLite the count must
        // be 1, not 3.
        for (int i = 0; i < 3; ++i) {
            RunRecord r;
            r.id = NewRecordId();
            r.kind = "test";
            r.started_at = IsoTimeNow();
            r.port = "COM5";
            // Copied first, because Begin is handed the record by move and End still needs the id.
            const std::string id = r.id;
            keeper.Begin(std::move(r));
            keeper.End(id, {"complete", "Send Test Code !", "", 0, std::nullopt});
        }
    }
    std::string why;
    if (LoadSqlite(why)) {
        EXPECT_TRUE(warnings.empty());
        std::string error;
        std::string warning;
        auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Read, error, warning);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->Find({}, error).size(), 3u);
    } else {
        // Stops the test here on an empty list, before warnings[0] is read.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("winsqlite3.dll"), std::string::npos) << warnings[0];
        EXPECT_FALSE(std::filesystem::exists(folder.file()));
    }
}

}  // namespace
}  // namespace tavrin::history
