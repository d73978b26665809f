// SPDX-License-Identifier: MIT
#pragma once
// Writes the records of a process's runs on a thread of its own, so that a
// download never waits for the disk, a locked file or the shared server:
// Begin and End only queue. A history that cannot be opened or written gives
// one warning (through the callback, from the keeper's thread) and is left
// alone after it; the runs go on as they would without it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "history/run_record.h"

namespace tavrin::history {

struct KeeperSettings {
    std::filesystem::path file;
    std::string forwardTo;  // a libpq connection string; empty: the file only
    // One line, without the program's name; called at most once for the file
    // and once for the server, never with a password.
    std::function<void(const std::string&)> warn;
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
    void End(const std::string& id, RunEnd end);
    // Waits up to `limit` for the queued records to be written (and sent),
    // then leaves: a record not yet sent goes at the next run; the thread of
    // a write stuck past the limit is let go.
    void Close(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavrin::history
