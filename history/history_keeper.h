// SPDX-License-Identifier: MIT
#pragma once
// Writes the records of a process's runs on a thread of its own, so that a
// download never waits for the disk, a locked file or the shared server:
// Begin and End only queue. A write that fails (the file locked by another
// program, a full disk) is tried again, ever less often, for as long as the
// process lives, and never stops the records after it; what is still not
// written at Close goes into the journal beside the file (record_journal.h),
// which the next opener adds to it. The server gets the records on a thread
// of its own, so a server that does not answer never holds a record back
// from the file. Each run holds its lock (run_locks.h) from its start until
// its end is written: readers tell a live run from one whose process is gone
// by it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "history/history_store.h"
#include "history/run_record.h"

namespace tavrin::history {

// How long a failed write waits before the next try: `first`, doubled at
// each failure in a row, never more than `most`.
struct RetryDelays {
    std::chrono::milliseconds first{250};
    std::chrono::milliseconds most{30000};
};
std::chrono::milliseconds RetryDelay(const RetryDelays& delays, int failuresInARow);

struct KeeperSettings {
    std::filesystem::path file;
    std::string forwardTo;  // a libpq connection string; empty: the file only
    // One line, without the program's name, never with a password: once when
    // the file cannot be written (again after it could be), once when it will
    // never be, once for the server, and at Close when records went into the
    // journal (or could not).
    std::function<void(const std::string&)> warn;
    RetryDelays retry = {};
    int busyTimeoutMs = kBusyTimeoutMs;
};

class HistoryKeeper {
public:
    explicit HistoryKeeper(KeeperSettings settings);
    // Close with the default wait.
    ~HistoryKeeper();
    HistoryKeeper(const HistoryKeeper&) = delete;
    HistoryKeeper& operator=(const HistoryKeeper&) = delete;

    // The row for a run that starts (its outcome `running`).
    void Begin(RunRecord record);
    void End(const std::string& id, EndFields end);
    // Waits up to `limit` for the queued records to be written (and sent),
    // then leaves: what is not written yet goes into the journal, a record
    // not yet sent goes at the next run; the threads of a write or a send
    // stuck past the limit are let go.
    void Close(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavrin::history
