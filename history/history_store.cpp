// SPDX-License-Identifier: MIT
#include "history/history_store.h"

#include <algorithm>
#include <system_error>

#include "history/local_system.h"
#include "history/record_identity.h"

namespace tavrin::history {
namespace {

// Each step brings a file of the version before it to its own version; a new
// schema adds a step here and never changes an old one.
const char* const kMigrations[kSchemaVersion] = {
    // 1: the records and the index the newest-first reads use.
    "CREATE TABLE records (id TEXT PRIMARY KEY, kind TEXT, started_at TEXT, ended_at TEXT, host TEXT,"
    " user TEXT, station TEXT, front_end TEXT, tool_version TEXT, port TEXT, device_path TEXT,"
    " adapter TEXT, image_path TEXT, image_size INTEGER, image_crc32 TEXT, product TEXT,"
    " product_hex TEXT, sequence TEXT, bytes_sent INTEGER, bytes_total INTEGER, outcome TEXT,"
    " message TEXT, reason TEXT, exit_code INTEGER, tag TEXT, pid INTEGER);"
    "CREATE INDEX records_started_at ON records(started_at);",
    // 2: which rows the shared server has.
    "ALTER TABLE records ADD COLUMN forwarded_at TEXT;"
    "CREATE INDEX records_unforwarded ON records(started_at) WHERE forwarded_at IS NULL;",
    // 3: records the shared server refused, kept aside with its reason.
    "ALTER TABLE records ADD COLUMN refused_at TEXT;"
    "ALTER TABLE records ADD COLUMN refused_reason TEXT;",
};

// SQLite's "the bytes are copied now".
void (*const kTransient)(void*) = reinterpret_cast<void (*)(void*)>(-1);

class Statement {
public:
    Statement(const SqliteApi& api, sqlite3* db, const std::string& sql) : api_(api) {
        if (api_.prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != kSqliteOk) statement_ = nullptr;
    }
    ~Statement() {
        if (statement_) api_.finalize(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    void bind(int index, const std::string& text) {
        api_.bind_text(statement_, index, text.data(), static_cast<int>(text.size()), kTransient);
    }
    void bindOrNull(int index, const std::string& text) {
        if (text.empty()) {
            api_.bind_null(statement_, index);
        } else {
            bind(index, text);
        }
    }
    void bind(int index, const std::optional<std::int64_t>& number) {
        if (number) {
            api_.bind_int64(statement_, index, *number);
        } else {
            api_.bind_null(statement_, index);
        }
    }
    int step() { return api_.step(statement_); }
    void reset() { api_.reset(statement_); }
    std::string text(int column) {
        const unsigned char* bytes = api_.column_text(statement_, column);
        if (!bytes) return "";
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(api_.column_bytes(statement_, column)));
    }
    std::optional<std::int64_t> number(int column) {
        if (api_.column_type(statement_, column) == kSqliteNull) return std::nullopt;
        return api_.column_int64(statement_, column);
    }

private:
    const SqliteApi& api_;
    sqlite3_stmt* statement_ = nullptr;
};

std::string errorText(const SqliteApi& api, sqlite3* db) { return api.errmsg(db); }

// The columns as the INSERT names them: the shown fields, then pid.
std::string columnList() {
    std::string list;
    for (const RecordColumn& c : RecordColumns()) list += std::string(c.name) + ", ";
    return list + "pid";
}

// The columns the SELECTs read: those, then the server's refusal.
std::string selectList() { return columnList() + ", refused_at, refused_reason"; }

RunRecord readRecord(Statement& s) {
    RunRecord record;
    int column = 0;
    for (const RecordColumn& c : RecordColumns()) {
        if (c.text) {
            record.*c.text = s.text(column);
        } else {
            record.*c.number = s.number(column);
        }
        ++column;
    }
    record.pid = s.number(column++).value_or(0);
    record.refused_at = s.text(column++);
    record.refused_reason = s.text(column);
    return record;
}

// The filter as a WHERE clause and its values in order. The outcome filter
// on `interrupted` or `running` also takes the running rows, which the read
// sorts out (ReadOutcome).
struct Where {
    std::string clause;
    std::vector<std::string> values;
};

Where whereOf(const RecordFilter& f) {
    Where w;
    auto add = [&w](const std::string& condition, const std::string& value) {
        w.clause += w.clause.empty() ? " WHERE " : " AND ";
        w.clause += condition;
        w.values.push_back(value);
    };
    if (!f.since.empty()) add("started_at >= ?", f.since);
    // A date (or a shorter time) takes in everything it covers.
    if (!f.until.empty()) add("substr(started_at, 1, " + std::to_string(f.until.size()) + ") <= ?", f.until);
    if (!f.port.empty()) add("port = ?", f.port);
    if (f.outcome == "interrupted") {
        add("outcome IN (?, 'running')", f.outcome);
    } else if (!f.outcome.empty()) {
        add("outcome = ?", f.outcome);
    }
    if (!f.tag.empty()) add("tag = ?", f.tag);
    return w;
}

bool wanted(const RecordFilter& f, const std::string& readOutcome) {
    return f.outcome.empty() || f.outcome == readOutcome;
}

// A file that is no SQLite database (or a damaged one) as SQLite reports it.
bool corrupted(int code) {
    const int primary = code & 0xFF;
    return primary == kSqliteCorrupt || primary == kSqliteNotADatabase;
}

}  // namespace

std::string ReadOutcome(const RunRecord& record, const std::string& thisHost) {
    if (record.outcome == "running" && record.host == thisHost && !ProcessAlive(record.pid)) return "interrupted";
    return record.outcome;
}

std::filesystem::path CorruptFileName(const std::filesystem::path& file, const std::string& isoTime) {
    std::string stamp;
    for (char c : isoTime.substr(0, 19)) {
        if (c != '-' && c != ':') stamp += c;
    }
    return file.string() + ".corrupt-" + stamp + "Z";
}

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::filesystem::path& file, Mode mode, std::string& error,
                                                 std::string& warning) {
    const SqliteApi* api = LoadSqlite(error);
    if (!api) return nullptr;
    std::error_code ec;
    if (mode == Mode::Write && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int flags = (mode == Mode::Write ? kSqliteOpenReadWrite | kSqliteOpenCreate : kSqliteOpenReadOnly) |
                          kSqliteOpenFullMutex;
        sqlite3* db = nullptr;
        const std::string name = file.string();
        if (api->open_v2(name.c_str(), &db, flags, nullptr) != kSqliteOk) {
            error = db ? errorText(*api, db) : "cannot open";
            if (db) api->close_v2(db);
            return nullptr;
        }
        api->busy_timeout(db, kBusyTimeoutMs);
        std::unique_ptr<HistoryStore> store(new HistoryStore(*api, db));
        const bool usable = mode == Mode::Write ? store->migrate(error) : store->Execute("SELECT count(*) FROM sqlite_master", error);
        if (usable) return store;
        const int code = api->extended_errcode(db);
        store.reset();
        if (mode != Mode::Write || !corrupted(code) || attempt > 0) return nullptr;
        // A damaged file is kept for whoever wants to look into it; the
        // station goes on with a new one.
        const std::filesystem::path aside = CorruptFileName(file, IsoTimeNow());
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            error += "; it could not be moved aside: " + ec.message();
            return nullptr;
        }
        for (const char* extra : {"-wal", "-shm"}) std::filesystem::remove(file.string() + extra, ec);
        warning = "the history file was damaged (" + error + "); it was moved to " + aside.string() +
                  " and a new one started";
        error.clear();
    }
    return nullptr;
}

HistoryStore::~HistoryStore() { api_.close_v2(db_); }

bool HistoryStore::Execute(const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (api_.exec(db_, sql.c_str(), nullptr, nullptr, &message) == kSqliteOk) return true;
    error = message ? message : errorText(api_, db_);
    api_.free(message);
    return false;
}

bool HistoryStore::migrate(std::string& error) {
    if (!Execute("PRAGMA journal_mode=WAL", error)) return false;
    // The version is read with no statement left open: an open read would
    // hold an old snapshot, and a write after it fails at once as busy.
    auto readVersion = [this, &error]() -> std::optional<int> {
        Statement version(api_, db_, "PRAGMA user_version");
        if (!version.ok() || version.step() != kSqliteRow) {
            error = errorText(api_, db_);
            return std::nullopt;
        }
        return static_cast<int>(version.number(0).value_or(0));
    };
    std::optional<int> current = readVersion();
    if (!current) return false;
    if (*current > kSchemaVersion) {
        error = "the history file was made by a newer tavrin (schema " + std::to_string(*current) + ")";
        return false;
    }
    // One transaction a step, so that two processes opening an old file at
    // once do not both migrate it: the second sees the new version.
    while (*current < kSchemaVersion) {
        if (!Execute("BEGIN IMMEDIATE", error)) return false;
        current = readVersion();
        bool done = current.has_value();
        if (done && *current < kSchemaVersion) {
            done = Execute(std::string(kMigrations[*current]) + "PRAGMA user_version = " + std::to_string(*current + 1) + ";", error);
            ++*current;
        }
        if (!done) {
            std::string ignored;
            Execute("ROLLBACK", ignored);
            return false;
        }
        if (!Execute("COMMIT", error)) return false;
    }
    return true;
}

bool HistoryStore::Insert(const RunRecord& r, std::string& error) {
    std::string marks;
    for (std::size_t i = 0; i <= RecordColumns().size(); ++i) marks += i ? ", ?" : "?";
    Statement s(api_, db_, "INSERT INTO records (" + columnList() + ") VALUES (" + marks + ")");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return false;
    }
    int index = 1;
    for (const RecordColumn& c : RecordColumns()) {
        if (c.text) {
            s.bindOrNull(index++, r.*c.text);
        } else {
            s.bind(index++, r.*c.number);
        }
    }
    s.bind(index, std::optional<std::int64_t>(r.pid));
    if (s.step() == kSqliteDone) return true;
    error = errorText(api_, db_);
    return false;
}

bool HistoryStore::Complete(const std::string& id, const RunEnd& end, const std::string& endedAt, std::string& error) {
    Statement s(api_, db_,
                "UPDATE records SET outcome = ?, message = ?, reason = ?, exit_code = ?, bytes_sent = ?,"
                " ended_at = ? WHERE id = ?");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return false;
    }
    s.bind(1, end.outcome);
    s.bindOrNull(2, end.message);
    s.bindOrNull(3, end.reason);
    s.bind(4, end.exit_code);
    s.bind(5, end.bytes_sent);
    s.bind(6, endedAt);
    s.bind(7, id);
    if (s.step() == kSqliteDone) return true;
    error = errorText(api_, db_);
    return false;
}

bool HistoryStore::MarkInterrupted(const std::string& host, std::string& error) {
    std::vector<std::int64_t> gone;
    {
        Statement s(api_, db_, "SELECT DISTINCT pid FROM records WHERE outcome = 'running' AND host = ?");
        if (!s.ok()) {
            error = errorText(api_, db_);
            return false;
        }
        s.bind(1, host);
        while (s.step() == kSqliteRow) {
            const std::int64_t pid = s.number(0).value_or(0);
            if (!ProcessAlive(pid)) gone.push_back(pid);
        }
    }
    Statement mark(api_, db_,
                   "UPDATE records SET outcome = 'interrupted', message = 'interrupted' WHERE outcome = 'running'"
                   " AND host = ? AND pid = ?");
    for (std::int64_t pid : gone) {
        mark.bind(1, host);
        mark.bind(2, std::optional<std::int64_t>(pid));
        if (mark.step() != kSqliteDone) {
            error = errorText(api_, db_);
            return false;
        }
        mark.reset();
    }
    return true;
}

std::vector<RunRecord> HistoryStore::Find(const RecordFilter& filter, std::string& error) {
    std::vector<RunRecord> found;
    const Where where = whereOf(filter);
    Statement s(api_, db_, "SELECT " + selectList() + " FROM records" + where.clause + " ORDER BY started_at DESC");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return found;
    }
    for (std::size_t i = 0; i < where.values.size(); ++i) s.bind(static_cast<int>(i + 1), where.values[i]);
    const std::string host = HostName();
    while (!filter.limit || found.size() < *filter.limit) {
        const int status = s.step();
        if (status == kSqliteDone) break;
        if (status != kSqliteRow) {
            error = errorText(api_, db_);
            break;
        }
        RunRecord record = readRecord(s);
        record.outcome = ReadOutcome(record, host);
        if (wanted(filter, record.outcome)) found.push_back(std::move(record));
    }
    return found;
}

std::vector<StatsRow> HistoryStore::Stats(const RecordFilter& filter, std::string& error) {
    std::vector<StatsRow> rows;
    const Where where = whereOf(filter);
    // Running rows are counted per process, to be read as ReadOutcome says.
    Statement s(api_, db_,
                "SELECT substr(started_at, 1, 10) AS day, port, outcome, host, CASE WHEN outcome = 'running' THEN pid END,"
                " count(*) FROM records" + where.clause +
                    " GROUP BY 1, 2, 3, 4, 5 ORDER BY 1 DESC, 2, 3");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return rows;
    }
    for (std::size_t i = 0; i < where.values.size(); ++i) s.bind(static_cast<int>(i + 1), where.values[i]);
    const std::string host = HostName();
    for (int status = s.step(); status != kSqliteDone; status = s.step()) {
        if (status != kSqliteRow) {
            error = errorText(api_, db_);
            break;
        }
        RunRecord probe;
        probe.outcome = s.text(2);
        probe.host = s.text(3);
        probe.pid = s.number(4).value_or(0);
        const StatsRow row{s.text(0), s.text(1), ReadOutcome(probe, host), s.number(5).value_or(0)};
        if (!wanted(filter, row.outcome)) continue;
        // Hosts and processes fold back into their day, port and outcome.
        auto same = [&row](const StatsRow& r) { return r.day == row.day && r.port == row.port && r.outcome == row.outcome; };
        if (auto it = std::find_if(rows.begin(), rows.end(), same); it != rows.end()) {
            it->count += row.count;
        } else {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<RunRecord> HistoryStore::Unforwarded(std::size_t limit, std::string& error, bool refused,
                                                const std::string& after) {
    std::vector<RunRecord> found;
    // Keyed by (started_at, id), so that rows of the same moment are all taken.
    Statement s(api_, db_,
                "SELECT " + selectList() + " FROM records WHERE forwarded_at IS NULL AND outcome <> 'running' AND refused_at IS " +
                    (refused ? "NOT NULL" : "NULL") +
                    " AND (?1 = '' OR (started_at, id) > (SELECT started_at, id FROM records WHERE id = ?1))"
                    " ORDER BY started_at, id LIMIT ?2");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return found;
    }
    s.bind(1, after);
    s.bind(2, std::optional<std::int64_t>(static_cast<std::int64_t>(limit)));
    for (int status = s.step(); status != kSqliteDone; status = s.step()) {
        if (status != kSqliteRow) {
            error = errorText(api_, db_);
            break;
        }
        found.push_back(readRecord(s));
    }
    return found;
}

bool HistoryStore::MarkForwarded(const std::vector<std::string>& ids, const std::string& when, std::string& error) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string& id : ids) rows.emplace_back(id, "");
    return markSent(rows, when, false, error);
}

bool HistoryStore::MarkRefused(const std::vector<std::pair<std::string, std::string>>& idsAndReasons,
                               const std::string& when, std::string& error) {
    return markSent(idsAndReasons, when, true, error);
}

bool HistoryStore::markSent(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& when,
                            bool refused, std::string& error) {
    if (rows.empty()) return true;
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    Statement s(api_, db_,
                refused ? "UPDATE records SET refused_at = ?1, refused_reason = ?2 WHERE id = ?3"
                        : "UPDATE records SET forwarded_at = ?1, refused_at = NULL, refused_reason = NULL WHERE id = ?3");
    for (const auto& [id, reason] : rows) {
        s.bind(1, when);
        if (refused) s.bind(2, reason);
        s.bind(3, id);
        if (s.step() != kSqliteDone) {
            error = errorText(api_, db_);
            std::string ignored;
            Execute("ROLLBACK", ignored);
            return false;
        }
        s.reset();
    }
    return Execute("COMMIT", error);
}

}  // namespace tavrin::history
