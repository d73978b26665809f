// SPDX-License-Identifier: MIT
// Records the shared server refused, on a real SQLite file: kept aside with
// the server's reason, out of the way of the others, back in line once sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "history/history_store.h"
#include "history/record_identity.h"
#include "history_folder.h"

namespace tavrin::history {
namespace {

std::vector<std::string> ids(const std::vector<RunRecord>& records) {
    std::vector<std::string> found;
    for (const RunRecord& r : records) found.push_back(r.id);
    return found;
}

TEST(RefusedRecords, AreKeptAsideWithTheReasonAndHoldBackNothing) {
    testing::HistoryFolder folder;
    std::string error;
    std::string warning;
    auto store = HistoryStore::Open(folder.file(), HistoryStore::Mode::Write, error, warning);
    ASSERT_TRUE(store) << error;
    // Four ended records of the same moment and one later: the order is (started_at, id).
    std::vector<std::string> all;
    for (const char* at : {"2026-12-17T08:00:00.000", "2026-12-17T08:00:00.000", "2026-12-17T08:00:00.000",
                           "2026-12-17T08:00:00.000", "2026-12-17T09:00:00.000"}) {
        RunRecord r;
        r.id = NewRecordId();
        r.kind = "download";
        r.started_at = at;
        r.outcome = "complete";
        ASSERT_TRUE(store->Insert(r, error)) << error;
        all.push_back(r.id);
    }
    std::sort(all.begin(), all.end() - 1);
    const std::string reason = "new row violates check constraint \"no_x\"\x1b[2J";
    ASSERT_TRUE(store->MarkRefused({{all[1], reason}, {all[3], "another"}}, "2026-12-17T10:00:00.000", error)) << error;

    EXPECT_EQ(ids(store->Unforwarded(10, error)), (std::vector<std::string>{all[0], all[2], all[4]}));
    // The refused ones, walked in pages from a row on.
    EXPECT_EQ(ids(store->Unforwarded(1, error, true)), std::vector<std::string>{all[1]});
    EXPECT_EQ(ids(store->Unforwarded(10, error, true, all[1])), std::vector<std::string>{all[3]});
    EXPECT_TRUE(store->Unforwarded(10, error, true, all[3]).empty());
    EXPECT_EQ(error, "");

    // Read back with the reason as the server gave it (escaped where shown).
    RecordFilter everything;
    for (const RunRecord& r : store->Find(everything, error)) {
        SCOPED_TRACE(r.id);
        if (r.id == all[1]) {
            EXPECT_EQ(r.refused_reason, reason);
            EXPECT_EQ(r.refused_at, "2026-12-17T10:00:00.000");
        } else if (r.id != all[3]) {
            EXPECT_EQ(r.refused_reason, "");
            EXPECT_EQ(r.refused_at, "");
        }
    }

    // Sent on a retry: forwarded, and no longer refused.
    ASSERT_TRUE(store->MarkForwarded({all[1]}, "2026-12-17T11:00:00.000", error)) << error;
    EXPECT_EQ(ids(store->Unforwarded(10, error, true)), std::vector<std::string>{all[3]});
    EXPECT_EQ(ids(store->Unforwarded(10, error)), (std::vector<std::string>{all[0], all[2], all[4]}));
    for (const RunRecord& r : store->Find(everything, error)) {
        if (r.id == all[1]) {
            EXPECT_EQ(r.refused_reason, "");
        }
    }
}

}  // namespace
}  // namespace tavrin::history
