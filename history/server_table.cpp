// SPDX-License-Identifier: MIT
#include "history/server_table.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "text/shown_text.h"

namespace tavrin::history {
namespace {

// The columns the first tavrin's table had, frozen: the record's columns may
// grow, this never does.
const std::vector<ServerColumnType>& firstLayout() {
    static const std::vector<ServerColumnType> columns = {
        {"id", "text"},           {"kind", "text"},        {"started_at", "text"},  {"ended_at", "text"},
        {"host", "text"},         {"user", "text"},        {"station", "text"},     {"front_end", "text"},
        {"tool_version", "text"}, {"port", "text"},        {"device_path", "text"}, {"adapter", "text"},
        {"image_path", "text"},   {"image_size", "bigint"}, {"image_crc32", "text"}, {"product", "text"},
        {"product_hex", "text"},  {"sequence", "text"},    {"bytes_sent", "bigint"}, {"bytes_total", "bigint"},
        {"outcome", "text"},      {"message", "text"},     {"reason", "text"},      {"exit_code", "bigint"},
        {"tag", "text"},
    };
    return columns;
}

// The free texts that come from outside and so may hold any bytes; the
// product has its product_hex already.
const std::vector<std::string>& hexColumns() {
    static const std::vector<std::string> names = {"host",       "user",    "station", "port", "device_path",
                                                   "adapter",    "image_path", "message", "reason", "tag"};
    return names;
}

const char* const kCommentPrefix = "tavrin_records schema ";

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The first column (in the server's order) that is not as `expected` has it,
// or one that is missing; empty when the two are the same.
std::string difference(const std::vector<ServerColumnType>& columns, const std::vector<ServerColumnType>& expected) {
    for (const ServerColumnType& c : columns) {
        auto same = std::find_if(expected.begin(), expected.end(), [&c](const auto& e) { return e.name == c.name; });
        if (same == expected.end()) return "it has a column " + ShownText(c.name) + " that tavrin's has not";
        if (same->type != c.type) {
            return "its column " + ShownText(c.name) + " is " + ShownText(c.type) + ", not " + same->type;
        }
    }
    for (const ServerColumnType& e : expected) {
        auto found = std::find_if(columns.begin(), columns.end(), [&e](const auto& c) { return c.name == e.name; });
        if (found == columns.end()) return "it has no column " + e.name;
    }
    return "";
}

}  // namespace

std::vector<ServerColumnType> ServerLayout(int version) {
    std::vector<ServerColumnType> columns = firstLayout();
    if (version >= 2) {
        for (const std::string& name : hexColumns()) columns.push_back({name + "_hex", "text"});
    }
    return columns;
}

std::string ServerTableComment(int version) { return kCommentPrefix + std::to_string(version); }

std::optional<int> ServerTableVersion(const std::string& comment) {
    const std::string prefix = kCommentPrefix;
    if (comment.size() <= prefix.size() || comment.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = comment.substr(prefix.size());
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

ServerTablePlan PlanServerTable(const std::vector<ServerColumnType>& columns, const std::string& comment) {
    using Action = ServerTablePlan::Action;
    if (columns.empty()) return {Action::Create, 0, ""};
    const std::optional<int> version = ServerTableVersion(comment);
    if (version && *version > kServerSchemaVersion) {
        return {Action::Refuse, *version, "it was made by a newer tavrin (schema " + std::to_string(*version) + ")"};
    }
    // Unmarked: the first tavrin's table, or someone else's.
    const int at = version.value_or(1);
    const std::string differs = difference(columns, ServerLayout(at));
    if (!differs.empty()) {
        return {Action::Refuse, at,
                (version ? "it is marked as tavrin's but " : "it is not tavrin's: ") + differs};
    }
    if (at == kServerSchemaVersion && version) return {Action::Ready, at, ""};
    return {Action::Migrate, at, ""};
}

std::string ServerTableSql(int from) {
    std::string sql;
    if (from < 1) {
        sql = "CREATE TABLE tavrin_records (";
        for (const ServerColumnType& c : firstLayout()) {
            sql += quoted(c.name) + " " + c.type + (c.name == "id" ? " PRIMARY KEY, " : ", ");
        }
        sql.resize(sql.size() - 2);
        sql += "); CREATE INDEX tavrin_records_started_at ON tavrin_records (started_at);";
    }
    // Each step brings the table from one version to the next; a new one is
    // added here, an old one never changed.
    if (from < 2) {
        for (const std::string& name : hexColumns()) {
            sql += "ALTER TABLE tavrin_records ADD COLUMN " + quoted(name + "_hex") + " text;";
        }
    }
    return sql + "COMMENT ON TABLE tavrin_records IS '" + ServerTableComment(kServerSchemaVersion) + "';";
}

std::string ServerInsertSql() {
    std::string names;
    std::string marks;
    std::string updates;
    const std::vector<ServerColumnType> columns = ServerLayout(kServerSchemaVersion);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quoted(columns[i].name);
        marks += (i ? ", $" : "$") + std::to_string(i + 1);
        if (columns[i].name != "id") {
            updates += (updates.empty() ? "" : ", ") + quoted(columns[i].name) + " = EXCLUDED." + quoted(columns[i].name);
        }
    }
    // A record sent again is sent because the file's row changed (a run
    // first sent as interrupted whose end came later from the journal): the
    // server takes the file's word, so it never keeps a false outcome.
    return "INSERT INTO tavrin_records (" + names + ") VALUES (" + marks + ") ON CONFLICT (id) DO UPDATE SET " + updates;
}

std::vector<std::optional<std::string>> ServerRow(const RunRecord& record) {
    std::vector<std::optional<std::string>> row;
    for (const ServerColumnType& c : ServerLayout(kServerSchemaVersion)) {
        const bool hex = c.name.size() > 4 && c.name.ends_with("_hex") && c.name != "product_hex";
        const FieldValue field = RecordField(record, hex ? c.name.substr(0, c.name.size() - 4) : c.name);
        if (!field.text) {
            row.emplace_back();
        } else if (field.number) {
            row.push_back(field.text);
        } else {
            std::optional<std::string> safe = ServerSafeText(*field.text);
            if (hex) {
                row.push_back(safe ? std::optional(HexBytes(*field.text)) : std::nullopt);
            } else {
                row.push_back(safe ? std::move(safe) : field.text);
            }
        }
    }
    return row;
}

std::optional<std::string> ServerSafeText(std::string_view raw) {
    if (IsWellFormedUtf8(raw) && raw.find('\0') == std::string_view::npos) return std::nullopt;
    // The JSON output's own replacement, so that the two agree byte for byte.
    const std::string dumped =
        nlohmann::json(std::string(raw)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string text = nlohmann::json::parse(dumped).get<std::string>();
    std::string safe;
    for (char c : text) {
        if (c == '\0') {
            safe += "\xEF\xBF\xBD";
        } else {
            safe += c;
        }
    }
    return safe;
}

bool RecordRefusedBy(const std::string& sqlState) {
    // Data exceptions, integrity constraints, a trigger's or a routine's
    // exception, a check option: the record's values or the table's rules.
    static const char* const classes[] = {"09", "22", "23", "27", "38", "39", "44", "P0"};
    if (sqlState.size() != 5) return false;
    return std::any_of(std::begin(classes), std::end(classes),
                       [&sqlState](const char* c) { return sqlState.compare(0, 2, c) == 0; });
}

bool NoticeTold(const std::string& severity) {
    static const char* const quiet[] = {"DEBUG", "LOG", "INFO", "NOTICE"};
    return std::none_of(std::begin(quiet), std::end(quiet), [&severity](const char* q) { return severity == q; });
}

}  // namespace tavrin::history
