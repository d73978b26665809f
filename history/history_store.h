// SPDX-License-Identifier: MIT
#pragma once
// The station's records in one SQLite file: WAL mode and a busy timeout, so
// the window and several command-line runs write at once; the schema's
// version in `PRAGMA user_version`, brought up to date step by step when an
// older file is opened; an index on started_at for the newest-first reads.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    std::optional<std::size_t> limit;
};

struct StatsRow {
    std::string day;  // YYYY-MM-DD, UTC
    std::string port;
    std::string outcome;
    std::int64_t count = 0;
};

class HistoryStore {
public:
    enum class Mode { Write, Read };
    // Opens (Write: creates, migrates and, when the file is no database,
    // moves it aside and starts anew) the file. Null with `error` when it
    // cannot be used; `warning` tells of a file moved aside.
    static std::unique_ptr<HistoryStore> Open(const std::filesystem::path& file, Mode mode, std::string& error,
                                              std::string& warning);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The row a run writes at its start (outcome `running`).
    bool Insert(const RunRecord& record, std::string& error);
    // Completes the row; `ended_at` in ISO time.
    bool Complete(const std::string& id, const RunEnd& end, const std::string& endedAt, std::string& error);
    // Rows of this host left `running` by a process that is gone become `interrupted`.
    bool MarkInterrupted(const std::string& host, std::string& error);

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
    HistoryStore(const SqliteApi& api, sqlite3* db) : api_(api), db_(db) {}
    bool migrate(std::string& error);
    bool markSent(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& when, bool refused,
                  std::string& error);

    const SqliteApi& api_;
    sqlite3* db_;
};

// A running row of this host whose process is gone reads as `interrupted`;
// one of another host cannot be told and stays `running`.
std::string ReadOutcome(const RunRecord& record, const std::string& thisHost);

// Where a corrupted file is moved: "FILE.corrupt-YYYYMMDDTHHMMSSZ".
std::filesystem::path CorruptFileName(const std::filesystem::path& file, const std::string& isoTime);

}  // namespace tavrin::history
