// SPDX-License-Identifier: MIT
#pragma once
// The station's records in one SQLite file: WAL mode and a busy timeout, so
// the window and several command-line runs write at once; the schema's
// version in `PRAGMA user_version`, brought up to date step by step when an
// older file is opened; an index on started_at for the newest-first reads.
// The file is named as a plain file (never read as a SQLite URI) and must be
// a regular file. Whether a `running` row still runs is asked of its run's
// lock (run_locks.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/lock_file.h"
#include "history/run_record.h"
#include "history/sqlite_api.h"

namespace tavrin::history {

// The schema this build writes; each version adds one migration step.
inline constexpr int kSchemaVersion = 3;
// How long a write waits for other writers before it fails: long, since no
// run waits for it (the keeper does), and writers that take turns closely
// can keep one waiting for seconds.
inline constexpr int kBusyTimeoutMs = 10000;

struct RecordFilter {
    std::string since;    // started_at from this (a date or an ISO time); empty: any
    std::string until;    // started_at up to this, the whole day for a date; empty: any
    std::string port;
    std::string outcome;  // "interrupted" and "running" as read, see ReadOutcome
    std::string tag;
    std::string host;       // the machine that ran it; empty: any
    std::string front_end;  // "window" | "cli"; empty: any
    std::optional<std::size_t> limit;
};

struct StatsRow {
    std::string day;  // YYYY-MM-DD, UTC
    std::string port;
    std::string outcome;
    std::int64_t count = 0;
};

struct OpenOptions {
    int busyTimeoutMs = kBusyTimeoutMs;
    // Checks the whole file for damage even when the last writer ended well
    // (a write reported it damaged).
    bool check = false;
    // Set when the failure will not pass by trying again (no SQLite, not a
    // regular file, a newer schema, no folder for it).
    bool* lasting = nullptr;
};

class HistoryStore {
public:
    enum class Mode { Write, Read };
    // Opens the file. Write: creates and migrates it, adds what a journal
    // beside it holds, and, when it is damaged, moves it aside under a name of
    // its own and starts anew; the damage is looked for when a writer left
    // without ending its run or its records (a run's lock or a journal left
    // behind, or a reader that met damage), or when `options.check` asks. Read: adds a journal's records
    // first when it can. Null with `error` when it cannot be used; `warning`
    // tells of a file moved aside or a journal added.
    static std::unique_ptr<HistoryStore> Open(const std::filesystem::path& file, Mode mode, std::string& error,
                                              std::string& warning, const OpenOptions& options = {});
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The row a run writes at its start (outcome `running`); a row of that
    // id already there is kept as it is.
    bool Insert(const RunRecord& record, std::string& error);
    // Completes the row; `ended_at` in ISO time.
    bool Complete(const std::string& id, const EndFields& end, const std::string& endedAt, std::string& error);
    // The whole record at once, its row made first when it is not there (a
    // new file, a start that could not be written): a running or interrupted
    // row is completed, an ended one kept. Written twice, it is there once.
    bool Finish(const RunRecord& record, const EndFields& end, const std::string& endedAt, std::string& error);
    // Running rows whose run is gone become `interrupted` (see ReadOutcome),
    // and the locks the runs left are removed.
    bool MarkInterrupted(const std::string& host, std::string& error);
    // Whether the last failed call met a damaged file.
    bool LastErrorWasDamage() const;

    // Newest first. Running rows are read as ReadOutcome says.
    std::vector<RunRecord> Find(const RecordFilter& filter, std::string& error);
    std::vector<StatsRow> Stats(const RecordFilter& filter, std::string& error);

    // Ended rows not yet on the shared server, oldest first: those to send,
    // or (`refused`) those the server refused, after the row `after` (an id;
    // empty: from the first).
    std::vector<RunRecord> Unforwarded(std::size_t limit, std::string& error, bool refused = false,
                                       const std::string& after = "");
    bool MarkForwarded(const std::vector<std::string>& ids, const std::string& when, std::string& error);
    // Rows the server refused, with its reason: kept aside until retried.
    bool MarkRefused(const std::vector<std::pair<std::string, std::string>>& idsAndReasons, const std::string& when,
                     std::string& error);

    // For tests and the bench: runs SQL as it stands.
    bool Execute(const std::string& sql, std::string& error);

private:
    HistoryStore(const SqliteApi& api, sqlite3* db, std::filesystem::path file, std::unique_ptr<HeldLock> inUse)
        : api_(api), db_(db), file_(std::move(file)), inUse_(std::move(inUse)) {}
    bool migrate(int busyTimeoutMs, std::string& error);
    bool markSent(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& when, bool refused,
                  std::string& error);
    // What is wrong with the file, looked at whole; `looked` false when it
    // could not be (busy).
    std::optional<std::string> damage(bool& looked);
    // Completes the row of `id` where `condition` (an SQL "AND ...") holds.
    bool update(const std::string& id, const EndFields& end, const std::string& endedAt, const std::string& condition,
                std::string& error);
    // A read met damage: word for the next writer (see Open).
    void noteDamage() const;
    bool finish(const RunRecord& record, const EndFields& end, const std::string& endedAt, std::string& error);
    bool mergeJournal(std::string& warning);
    std::string readOutcome(const RunRecord& record, const std::string& thisHost) const;

    const SqliteApi& api_;
    sqlite3* db_;
    std::filesystem::path file_;
    // Held shared while the file is open here, so that nobody moves it aside
    // under this connection (SQLite would take the new file's journal for
    // this one's, and roll the old file back into nothing).
    std::unique_ptr<HeldLock> inUse_;
};

// A running row's run goes on while its lock is held, and is `interrupted`
// once the lock is free (its process ended without writing the end), whatever
// its process id or host say. A row with no lock to ask (written by an older
// tavrin, or its lock removed) is judged as those were: interrupted when it
// is of this host and its process is gone, else running.
std::string ReadOutcome(const RunRecord& record, const std::string& thisHost, LockState runLock);

// Where a corrupted file is moved: "FILE.corrupt-YYYYMMDDTHHMMSSZ".
std::filesystem::path CorruptFileName(const std::filesystem::path& file, const std::string& isoTime);

}  // namespace tavrin::history
