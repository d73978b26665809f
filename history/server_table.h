// SPDX-License-Identifier: MIT
#pragma once
// The shared server's table `tavrin_records` as this build writes it, and
// what to do with the one a server already has. The table carries its schema
// version in its comment ("tavrin_records schema N"): ours is brought up to
// date step by step, one without the mark is taken only when it is exactly
// the table the first tavrin made (which had none), and any other is someone
// else's: it is refused with the column that differs and never changed.
//
// Free text goes to the server as valid UTF-8 (every byte that is not, and a
// NUL, which PostgreSQL's text cannot hold, as U+FFFD, as the JSON output has
// it), with the raw bytes in a `<name>_hex` column beside it when they differ.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/run_record.h"

namespace tavrin::history {

inline constexpr int kServerSchemaVersion = 2;

struct ServerColumnType {
    std::string name;
    std::string type;  // as PostgreSQL's format_type names it: "text", "bigint"
};

// The table's columns at a schema version, in their order.
std::vector<ServerColumnType> ServerLayout(int version);

// The comment that marks our table, and the version read back from one
// (nullopt: not ours).
std::string ServerTableComment(int version);
std::optional<int> ServerTableVersion(const std::string& comment);

struct ServerTablePlan {
    enum class Action { Ready, Create, Migrate, Refuse } action = Action::Ready;
    int from = 0;        // Migrate: the version the table is at
    std::string reason;  // Refuse: why, naming the column that differs
};
// `columns` as the server has them (empty: no table), `comment` its comment.
ServerTablePlan PlanServerTable(const std::vector<ServerColumnType>& columns, const std::string& comment);
// The SQL that makes the table (Create, from 0) or brings it from a version to
// ours, the comment included.
std::string ServerTableSql(int from);

// The INSERT of one record, its values in ServerRow's order.
std::string ServerInsertSql();
// A record's values for the server: nullopt for none.
std::vector<std::optional<std::string>> ServerRow(const RunRecord& record);

// `raw` as valid UTF-8 without NUL; nullopt when it already is.
std::optional<std::string> ServerSafeText(std::string_view raw);

// Whether an error with this SQLSTATE is about the record itself (a value or
// a rule of the table the record breaks), so that only this record is set
// aside, rather than about the connection, the server or the moment.
bool RecordRefusedBy(const std::string& sqlState);

// Whether a server notice of this severity is told (WARNING and above).
bool NoticeTold(const std::string& severity);

}  // namespace tavrin::history
