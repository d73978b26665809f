// SPDX-License-Identifier: MIT
// The shared server's table as this build wants it, and the rules that say
// what a record sends, which errors set a record aside and which notices
// are told.
#include <gtest/gtest.h>

#include <set>

#include "history/run_record.h"
#include "history/server_table.h"

namespace tavrin::history {
namespace {

using Action = ServerTablePlan::Action;

std::vector<ServerColumnType> without(std::vector<ServerColumnType> columns, const std::string& name) {
    std::erase_if(columns, [&name](const ServerColumnType& c) { return c.name == name; });
    return columns;
}

std::vector<ServerColumnType> with(std::vector<ServerColumnType> columns, ServerColumnType extra) {
    columns.push_back(std::move(extra));
    return columns;
}

std::vector<ServerColumnType> retyped(std::vector<ServerColumnType> columns, const std::string& name,
                                      const std::string& type) {
    for (auto& c : columns) {
        if (c.name == name) c.type = type;
    }
    return columns;
}

TEST(ServerTable, OursIsUsedOrMigratedAndAnyOtherRefusedNamingTheColumn) {
    const std::string ours = ServerTableComment(kServerSchemaVersion);
    const std::string first = ServerTableComment(1);
    struct Case {
        const char* name;
        std::vector<ServerColumnType> columns;
        std::string comment;
        Action action;
        int from;
        std::string reasonHas;
    };
    const Case cases[] = {
        {"no table", {}, "", Action::Create, 0, ""},
        {"ours, up to date", ServerLayout(kServerSchemaVersion), ours, Action::Ready, kServerSchemaVersion, ""},
        {"ours at schema 1", ServerLayout(1), first, Action::Migrate, 1, ""},
        {"the first tavrin's, unmarked", ServerLayout(1), "", Action::Migrate, 1, ""},
        {"unmarked, a comment of someone else's", ServerLayout(1), "the line's records", Action::Migrate, 1, ""},
        {"unmarked with our newer columns", ServerLayout(kServerSchemaVersion), "", Action::Refuse, 1, "host_hex"},
        {"someone else's: other columns", {{"id", "integer"}, {"serial", "text"}}, "", Action::Refuse, 1,
         "column id is integer, not text"},
        {"unmarked, a column more", with(ServerLayout(1), {"line", "text"}), "", Action::Refuse, 1, "column line"},
        {"unmarked, a column less", without(ServerLayout(1), "tag"), "", Action::Refuse, 1, "no column tag"},
        {"unmarked, a column of another type", retyped(ServerLayout(1), "bytes_sent", "integer"), "", Action::Refuse,
         1, "bytes_sent is integer, not bigint"},
        {"marked ours but changed", without(ServerLayout(kServerSchemaVersion), "tag_hex"), ours, Action::Refuse,
         kServerSchemaVersion, "marked as tavrin's but it has no column tag_hex"},
        {"a newer tavrin's", with(ServerLayout(kServerSchemaVersion), {"more", "text"}),
         ServerTableComment(kServerSchemaVersion + 1), Action::Refuse, kServerSchemaVersion + 1, "newer tavrin"},
        {"a name with escape bytes shown escaped", {{"id", "text"}, {"\x1b]0;x\x07", "text"}}, "", Action::Refuse, 1,
         "\\x1B]0;x\\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServerTablePlan plan = PlanServerTable(c.columns, c.comment);
        EXPECT_EQ(plan.action, c.action);
        if (c.action != Action::Create) {
            EXPECT_EQ(plan.from, c.from);
        }
        EXPECT_NE(plan.reason.find(c.reasonHas), std::string::npos) << plan.reason;
        if (c.action != Action::Refuse) {
            EXPECT_EQ(plan.reason, "");
        }
    }
}

TEST(ServerTable, MarkIsReadBackOnlyAsWritten) {
    EXPECT_EQ(ServerTableVersion(ServerTableComment(2)), 2);
    EXPECT_EQ(ServerTableVersion(ServerTableComment(17)), 17);
    for (const char* comment : {"", "tavrin_records schema ", "tavrin_records schema 2x", "tavrin_records schema -1",
                                "Tavrin_records schema 2", "tavrin_records schema 99999999999"}) {
        EXPECT_EQ(ServerTableVersion(comment), std::nullopt) << comment;
    }
}

TEST(ServerTable, EveryStepEndsWithOurMarkAndTheInsertNamesEveryColumn) {
    for (int from : {0, 1}) EXPECT_TRUE(ServerTableSql(from).ends_with("IS '" + ServerTableComment(kServerSchemaVersion) + "';"));
    EXPECT_NE(ServerTableSql(0).find("CREATE TABLE tavrin_records"), std::string::npos);
    EXPECT_EQ(ServerTableSql(1).find("CREATE TABLE"), std::string::npos);
    const std::string insert = ServerInsertSql();
    for (const ServerColumnType& c : ServerLayout(kServerSchemaVersion)) {
        EXPECT_NE(insert.find("\"" + c.name + "\""), std::string::npos) << c.name;
    }
    EXPECT_NE(insert.find("$" + std::to_string(ServerLayout(kServerSchemaVersion).size()) + ")"), std::string::npos);
}

// The server's table is fixed per version, the file's fields are not: a
// field from outside added to the records needs its _hex column on the
// server (a new server step), or it would go there raw.
TEST(ServerTable, EveryFieldFromOutsideHasItsHexColumnOnTheServer) {
    std::set<std::string> withHex;
    for (const ServerColumnType& c : ServerLayout(kServerSchemaVersion)) {
        if (c.name.ends_with("_hex") && c.name != "product_hex") withHex.insert(c.name.substr(0, c.name.size() - 4));
    }
    std::set<std::string> outside;
    for (const RecordColumn& c : RecordColumns()) {
        if (IsOutsideText(c)) outside.insert(c.name);
    }
    EXPECT_EQ(withHex, outside);
}

TEST(ServerTable, TextGoesAsValidUtf8WithTheRawBytesBesideIt) {
    struct Case {
        const char* name;
        std::string raw;
        std::optional<std::string> safe;  // nullopt: sent as it is, no _hex
    };
    const Case cases[] = {
        {"ASCII", "SN-0042", std::nullopt},
        {"UTF-8", "\xE4\xBA\xA7\xE5\x93\x81", std::nullopt},
        {"control bytes are UTF-8 (escaped where shown)", "a\x1b[2Jb", std::nullopt},
        // As the JSON has it: C6 B7 happens to be UTF-8 too.
        {"GB18030", "\xB2\xFA\xC6\xB7", "\xEF\xBF\xBD\xEF\xBF\xBD\xC6\xB7"},
        {"a lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"NUL, which the server's text cannot hold", std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
        {"a cut sequence at the end", "ok\xE4\xBA", "ok\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerSafeText(c.raw), c.safe);
    }

    RunRecord r;
    r.id = "id-1";
    r.outcome = "complete";
    r.tag = "\xB2\xFA";
    r.station = "line-1";
    r.product = "\xB2\xFA";
    r.product_hex = "b2fa";
    r.bytes_sent = 6000;
    const auto row = ServerRow(r);
    const auto layout = ServerLayout(kServerSchemaVersion);
    ASSERT_EQ(row.size(), layout.size());
    auto value = [&](const std::string& name) {
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (layout[i].name == name) return row[i];
        }
        ADD_FAILURE() << name;
        return std::optional<std::string>();
    };
    EXPECT_EQ(value("tag"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(value("tag_hex"), "b2fa");
    EXPECT_EQ(value("station"), "line-1");
    EXPECT_EQ(value("station_hex"), std::nullopt);
    EXPECT_EQ(value("product"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(value("product_hex"), "b2fa");
    EXPECT_EQ(value("bytes_sent"), "6000");
    EXPECT_EQ(value("bytes_total"), std::nullopt);
    EXPECT_EQ(value("port"), std::nullopt);
}

TEST(ServerTable, OnlyTheRecordsOwnFaultsSetItAside) {
    const std::pair<const char*, bool> cases[] = {
        {"23514", true},   // a check constraint
        {"23505", true},   // a unique index of the server's own
        {"22021", true},   // bytes the encoding cannot take
        {"22001", true},   // too long for a column someone narrowed
        {"P0001", true},   // a trigger's RAISE EXCEPTION
        {"08006", false},  // the connection
        {"57014", false},  // the statement timeout
        {"40001", false},  // serialization: another moment will do
        {"53100", false},  // the server's disk is full
        {"42501", false},  // no right to insert: every record would fail
        {"42P01", false},  // the table is gone
        {"", false},
        {"23", false},
    };
    for (const auto& [state, refused] : cases) EXPECT_EQ(RecordRefusedBy(state), refused) << state;
}

TEST(ServerTable, NoticesBelowWarningAreDropped) {
    const std::pair<const char*, bool> cases[] = {
        {"DEBUG", false}, {"LOG", false},    {"INFO", false}, {"NOTICE", false},
        {"WARNING", true}, {"ERROR", true},  {"FATAL", true}, {"PANIC", true},
        {"", true},  // unknown: told, escaped
    };
    for (const auto& [severity, told] : cases) EXPECT_EQ(NoticeTold(severity), told) << severity;
}

}  // namespace
}  // namespace tavrin::history
