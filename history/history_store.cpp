// SPDX-License-Identifier: MIT
#include "history/history_store.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "history/journal_file.h"
#include "history/local_system.h"
#include "history/move_aside.h"
#include "history/record_identity.h"
#include "history/record_journal.h"
#include "history/run_locks.h"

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
    if (!f.host.empty()) add("host = ?", f.host);
    if (!f.front_end.empty()) add("front_end = ?", f.front_end);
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

std::string ReadOutcome(const RunRecord& record, const std::string& thisHost, LockState runLock) {
    if (record.outcome != "running") return record.outcome;
    switch (runLock) {
        case LockState::Held: return record.outcome;
        case LockState::Free: return "interrupted";
        case LockState::Unknown: break;
    }
    return record.host == thisHost && !ProcessAlive(record.pid) ? "interrupted" : record.outcome;
}

std::filesystem::path CorruptFileName(const std::filesystem::path& file, const std::string& isoTime) {
    std::string stamp;
    for (char c : isoTime.substr(0, 19)) {
        if (c != '-' && c != ':') stamp += c;
    }
    return file.string() + ".corrupt-" + stamp + "Z";
}

namespace {

// A history file is a file: a FIFO would hold the reader for ever, a device
// is no place for records. Asked before anything opens it.
std::string notAFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    using std::filesystem::file_type;
    switch (status.type()) {
        case file_type::not_found:
        case file_type::regular:
        case file_type::none: return "";
        case file_type::directory: return "it is a folder, not a file";
        case file_type::fifo: return "it is a FIFO, not a regular file";
        case file_type::character:
        case file_type::block: return "it is a device, not a regular file";
        case file_type::socket: return "it is a socket, not a regular file";
        default: return "it is not a regular file";
    }
}

// How long a mover waits for the others to let a damaged file go.
constexpr std::chrono::seconds kMoveAsideWait{3};

// Everyone with the file open shares this lock; a mover holds it alone.
std::filesystem::path inUseLock(const std::filesystem::path& file) { return LockFolder(file) / "aside"; }

// A writer always holds it (its folder is made); a reader when it can: one
// that cannot write beside the file reads without it.
std::unique_ptr<HeldLock> holdInUse(const std::filesystem::path& file, HistoryStore::Mode mode) {
    std::error_code ec;
    if (mode == HistoryStore::Mode::Write) std::filesystem::create_directories(LockFolder(file), ec);
    if (!std::filesystem::is_directory(LockFolder(file), ec)) return nullptr;
    std::string ignored;
    return HeldLock::Share(inUseLock(file), ignored);
}

// The damaged file goes to a name of its own, never over another one; its
// write-ahead log goes with it. Movers take turns, and each looks again
// once it has its turn: one that moved it before leaves a sound new file,
// which is not moved. Nobody moves it while another has it open: a keeper
// that holds it lets it go when its own write meets the damage.
bool moveAside(const SqliteApi& api, const std::filesystem::path& file, std::filesystem::path& aside,
               std::string& error);

}  // namespace

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::filesystem::path& given, Mode mode, std::string& error,
                                                 std::string& warning, const OpenOptions& options) {
    auto lasting = [&options](bool value) {
        if (options.lasting) *options.lasting = value;
    };
    lasting(true);
    const SqliteApi* api = LoadSqlite(error);
    if (!api) return nullptr;
    std::error_code ec;
    // A plain file name, whatever it looks like: SQLite reads a name that
    // begins with "file:" as a URI, an absolute path never.
    const std::filesystem::path file = std::filesystem::absolute(given, ec);
    if (ec) {
        error = ec.message();
        return nullptr;
    }
    if (const std::string why = notAFile(file); !why.empty()) {
        error = why;
        return nullptr;
    }
    if (mode == Mode::Write) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!std::filesystem::is_directory(file.parent_path())) {
            error = "no folder for it: " + (ec ? ec.message() : std::string("cannot be made"));
            return nullptr;
        }
    } else if (std::filesystem::exists(JournalFile(file), ec)) {
        // Records a run could not write wait beside the file: added now when
        // the file can be written, so that the reader sees how they ended.
        std::string ignored;
        OpenOptions brief;
        brief.busyTimeoutMs = 250;
        Open(file, Mode::Write, ignored, warning, brief);
    }
    lasting(false);
    // A reader that met damage left word of it (noteDamage).
    const std::filesystem::path damageSeen = LockFolder(file) / "damaged";
    bool check = options.check || std::filesystem::exists(damageSeen, ec);
    if (mode == Mode::Write && !check) check = std::filesystem::exists(JournalFile(file), ec) || AnyRunLockLeft(file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<HeldLock> inUse = holdInUse(file, mode);
        const int flags = (mode == Mode::Write ? kSqliteOpenReadWrite | kSqliteOpenCreate : kSqliteOpenReadOnly) |
                          kSqliteOpenFullMutex;
        sqlite3* db = nullptr;
        const std::string name = file.string();
        if (api->open_v2(name.c_str(), &db, flags, nullptr) != kSqliteOk) {
            error = db ? errorText(*api, db) : "cannot open";
            if (db) api->close_v2(db);
            return nullptr;
        }
        api->busy_timeout(db, options.busyTimeoutMs);
        std::unique_ptr<HistoryStore> store(new HistoryStore(*api, db, file, std::move(inUse)));
        bool usable =
            mode == Mode::Write ? store->migrate(options.busyTimeoutMs, error) : store->Execute("SELECT count(*) FROM sqlite_master", error);
        std::optional<std::string> damage;
        if (usable && mode == Mode::Write && check && attempt == 0) {
            bool looked = false;
            damage = store->damage(looked);
            if (damage) error = *damage;
            // Word of damage stays until the file is seen sound (looked at,
            // not busy) or has been moved aside.
            if (looked && !damage) std::filesystem::remove(damageSeen, ec);
        }
        if (usable && !damage) {
            // A journal that cannot be added now stays for the next opener.
            if (mode == Mode::Write) store->mergeJournal(warning);
            return store;
        }
        const bool damaged = damage || corrupted(api->extended_errcode(db));
        if (!usable) {
            if (error.find("newer tavrin") != std::string::npos) lasting(true);
        }
        store.reset();
        if (mode != Mode::Write || !damaged || attempt > 0) return nullptr;
        // A damaged file is kept for whoever wants to look into it; the
        // station goes on with a new one.
        std::filesystem::path aside;
        const std::string what = error;
        if (!moveAside(*api, file, aside, error)) {
            std::ofstream{damageSeen};  // the next writer looks again
            error = what + "; it could not be moved aside: " + error;
            return nullptr;
        }
        std::filesystem::remove(damageSeen, ec);
        if (!aside.empty()) {
            if (!warning.empty()) warning += "; ";
            warning += "the history file was damaged (" + what + "); it was moved to " + aside.string() +
                       " and a new one started";
        }
        error.clear();
    }
    return nullptr;
}

namespace {

// "ok", or what is wrong; nullopt when the file cannot be asked now (busy).
std::optional<std::string> quickCheck(const SqliteApi& api, sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (api.prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) != kSqliteOk) {
        if (corrupted(api.extended_errcode(db))) return std::string(api.errmsg(db));
        return std::nullopt;
    }
    std::optional<std::string> result;
    const int status = api.step(statement);
    if (status == kSqliteRow) {
        const unsigned char* text = api.column_text(statement, 0);
        result = text ? reinterpret_cast<const char*>(text) : "damaged";
    } else if (corrupted(api.extended_errcode(db))) {
        result = std::string(api.errmsg(db));
    }
    api.finalize(statement);
    return result;
}

// Whether the file is known to be damaged now. A file that cannot be asked
// (busy: another process is starting it anew) is not: only damage seen is
// moved aside, never a sound file someone is writing.
bool damagedNow(const SqliteApi& api, const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const std::string name = file.string();
    if (api.open_v2(name.c_str(), &db, kSqliteOpenReadWrite, nullptr) != kSqliteOk) {
        const bool damaged = db && corrupted(api.extended_errcode(db));
        if (db) api.close_v2(db);
        return damaged;
    }
    api.busy_timeout(db, kBusyTimeoutMs);
    const std::optional<std::string> result = quickCheck(api, db);
    api.close_v2(db);
    return result && *result != "ok";
}

bool moveAside(const SqliteApi& api, const std::filesystem::path& file, std::filesystem::path& aside,
               std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(LockFolder(file), ec);
    std::unique_ptr<HeldLock> turn;
    const auto until = std::chrono::steady_clock::now() + kMoveAsideWait;
    while (!(turn = HeldLock::Take(inUseLock(file), error))) {
        if (error != kHeldByAnother) return false;
        if (std::chrono::steady_clock::now() >= until) {
            error = "another tavrin has it open (it is moved aside once that one lets it go)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!std::filesystem::exists(file, ec) || !damagedNow(api, file)) return true;  // moved by another
    const std::string base = CorruptFileName(file, IsoTimeNow()).string();
    for (int n = 0;; ++n) {
        aside = n == 0 ? base : base + "-" + std::to_string(n);
        const MoveResult moved = MoveToNewName(file, aside, error);
        if (moved == MoveResult::Moved) break;
        if (moved == MoveResult::Failed || n > 1000) {
            aside.clear();
            return false;
        }
    }
    std::string ignored;
    MoveToNewName(file.string() + "-wal", aside.string() + "-wal", ignored);
    std::filesystem::remove(file.string() + "-shm", ec);
    return true;
}

}  // namespace

std::optional<std::string> HistoryStore::damage(bool& looked) {
    const std::optional<std::string> result = quickCheck(api_, db_);
    looked = result.has_value();
    if (!result || *result == "ok") return std::nullopt;
    return "damaged: " + *result;
}

bool HistoryStore::mergeJournal(std::string& warning) {
    std::size_t merged = 0;
    std::size_t unreadable = 0;
    std::string error;
    const bool read = TakeJournal(
        JournalFile(file_),
        [&](const std::string& content) {
            std::vector<JournalEntry> entries;
            std::size_t start = 0;
            while (start < content.size()) {
                const std::size_t end = content.find('\n', start);
                // A last line without its end was cut short as it was written.
                if (end == std::string::npos) {
                    ++unreadable;
                    break;
                }
                if (auto entry = ParseJournalLine(content.substr(start, end - start))) {
                    entries.push_back(std::move(*entry));
                } else if (end > start) {
                    ++unreadable;
                }
                start = end + 1;
            }
            if (!Execute("BEGIN IMMEDIATE", error)) return false;
            for (const JournalEntry& entry : entries) {
                const bool done =
                    entry.end ? finish(entry.record, *entry.end, entry.endedAt, error) : Insert(entry.record, error);
                if (!done) {
                    std::string ignored;
                    Execute("ROLLBACK", ignored);
                    return false;
                }
            }
            if (!Execute("COMMIT", error)) return false;
            merged = entries.size();
            for (const JournalEntry& entry : entries) {
                const std::filesystem::path lock = RunLockFile(file_, entry.record.id);
                std::error_code ec;
                if (entry.end && !lock.empty() && ProbeLock(lock) == LockState::Free) std::filesystem::remove(lock, ec);
            }
            return true;
        },
        error);
    if (!read || !error.empty()) {
        if (!warning.empty()) warning += "; ";
        warning += "records waiting in " + JournalFile(file_).string() + " could not be added: " + error;
        return false;
    }
    if (merged + unreadable == 0) return true;
    // The locks of the runs whose ends were waiting are left by processes that are gone.
    if (!warning.empty()) warning += "; ";
    warning += std::to_string(merged) + (merged == 1 ? " record" : " records") +
               " that an earlier run could not write (the file was locked or could not be written) were added from " +
               JournalFile(file_).string();
    if (unreadable) warning += " (" + std::to_string(unreadable) + " unreadable lines dropped)";
    return true;
}

HistoryStore::~HistoryStore() { api_.close_v2(db_); }

bool HistoryStore::Execute(const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (api_.exec(db_, sql.c_str(), nullptr, nullptr, &message) == kSqliteOk) return true;
    error = message ? message : errorText(api_, db_);
    api_.free(message);
    return false;
}

bool HistoryStore::migrate(int busyTimeoutMs, std::string& error) {
    // Two processes starting a new file at once: the one that finds the
    // other switching it to WAL is told "busy" at once, without the wait a
    // busy file gets, so it waits here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    while (!Execute("PRAGMA journal_mode=WAL", error)) {
        if ((api_.extended_errcode(db_) & 0xFF) != kSqliteBusy || std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    Statement s(api_, db_, "INSERT OR IGNORE INTO records (" + columnList() + ") VALUES (" + marks + ")");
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

bool HistoryStore::Complete(const std::string& id, const EndFields& end, const std::string& endedAt, std::string& error) {
    return update(id, end, endedAt, "", error);
}

bool HistoryStore::update(const std::string& id, const EndFields& end, const std::string& endedAt,
                          const std::string& condition, std::string& error) {
    Statement s(api_, db_,
                "UPDATE records SET outcome = ?, message = ?, reason = ?, exit_code = ?, bytes_sent = ?,"
                " ended_at = ?, forwarded_at = NULL WHERE id = ?" +
                    condition);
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

bool HistoryStore::finish(const RunRecord& record, const EndFields& end, const std::string& endedAt, std::string& error) {
    // An interrupted row is one whose end was not written in time; a row
    // sent to the server as interrupted goes again with its end.
    return Insert(record, error) &&
           update(record.id, end, endedAt, " AND outcome IN ('running', 'interrupted')", error);
}

bool HistoryStore::Finish(const RunRecord& record, const EndFields& end, const std::string& endedAt, std::string& error) {
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    if (!finish(record, end, endedAt, error)) {
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    return Execute("COMMIT", error);
}

void HistoryStore::noteDamage() const {
    if (!LastErrorWasDamage()) return;
    // The next writer looks at the whole file, and moves it aside if need be.
    std::error_code ec;
    std::filesystem::create_directories(LockFolder(file_), ec);
    std::ofstream(LockFolder(file_) / "damaged");
}

bool HistoryStore::LastErrorWasDamage() const { return corrupted(api_.extended_errcode(db_)); }

std::string HistoryStore::readOutcome(const RunRecord& record, const std::string& thisHost) const {
    if (record.outcome != "running") return record.outcome;
    return ReadOutcome(record, thisHost, RunLockState(file_, record.id));
}

bool HistoryStore::MarkInterrupted(const std::string& host, std::string& error) {
    std::vector<std::string> gone;
    {
        Statement s(api_, db_, "SELECT id, host, pid FROM records WHERE outcome = 'running'");
        if (!s.ok()) {
            error = errorText(api_, db_);
            return false;
        }
        while (s.step() == kSqliteRow) {
            RunRecord r;
            r.id = s.text(0);
            r.host = s.text(1);
            r.pid = s.number(2).value_or(0);
            if (readOutcome(r, host) == "interrupted") gone.push_back(r.id);
        }
    }
    // Only a row still running: its run may have written its end meanwhile.
    Statement mark(api_, db_,
                   "UPDATE records SET outcome = 'interrupted', message = 'interrupted' WHERE outcome = 'running'"
                   " AND id = ?");
    for (const std::string& id : gone) {
        mark.bind(1, id);
        if (mark.step() != kSqliteDone) {
            error = errorText(api_, db_);
            return false;
        }
        mark.reset();
        // The lock its process left goes once the row says so.
        const std::filesystem::path lock = RunLockFile(file_, id);
        std::error_code ec;
        if (!lock.empty() && ProbeLock(lock) == LockState::Free) std::filesystem::remove(lock, ec);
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
            noteDamage();
            break;
        }
        RunRecord record = readRecord(s);
        record.outcome = readOutcome(record, host);
        if (wanted(filter, record.outcome)) found.push_back(std::move(record));
    }
    return found;
}

std::vector<StatsRow> HistoryStore::Stats(const RecordFilter& filter, std::string& error) {
    std::vector<StatsRow> rows;
    const Where where = whereOf(filter);
    // Running rows are counted one by one, to be read as ReadOutcome says.
    Statement s(
        api_, db_,
        "SELECT substr(started_at, 1, 10) AS day, port, outcome, host, CASE WHEN outcome = 'running' THEN pid END,"
        " count(*), CASE WHEN outcome = 'running' THEN id END FROM records" +
            where.clause + " GROUP BY 1, 2, 3, 4, 5, 7 ORDER BY 1 DESC, 2, 3");
    if (!s.ok()) {
        error = errorText(api_, db_);
        return rows;
    }
    for (std::size_t i = 0; i < where.values.size(); ++i) s.bind(static_cast<int>(i + 1), where.values[i]);
    const std::string host = HostName();
    for (int status = s.step(); status != kSqliteDone; status = s.step()) {
        if (status != kSqliteRow) {
            error = errorText(api_, db_);
            noteDamage();
            break;
        }
        RunRecord probe;
        probe.outcome = s.text(2);
        probe.host = s.text(3);
        probe.pid = s.number(4).value_or(0);
        probe.id = s.text(6);
        const StatsRow row{s.text(0), s.text(1), readOutcome(probe, host), s.number(5).value_or(0)};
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
