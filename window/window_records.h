// SPDX-License-Identifier: MIT
#pragma once
// The window's records of its downloads and tests (front_end `window`), in
// the history the settings name; one run at a time, as the window runs them.
// Both calls return at once: the records are written off the window's and
// the worker's threads. A history that cannot be written gives one warning
// through `warn` (the window shows it in the status line's tooltip), from
// the keeper's thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/download_plan.h"
#include "history/run_log.h"
#include "image/image_loader.h"

namespace tavrin {

class WindowRecords {
public:
    // `toolVersion` as the window shows it; the settings file chooses the rest.
    WindowRecords(const std::string& toolVersion, std::function<void(const std::string&)> warn);
    // The given choice, for tests.
    WindowRecords(const std::string& toolVersion, const history::HistoryChoice& choice,
                  std::function<void(const std::string&)> warn);
    ~WindowRecords();

    // A download (with its image as checked) or a test (`load` and `plan`
    // null) started on `port`, which the engine opened as `portName`.
    void started(const char* kind, const std::string& port, const std::string& portName,
                 const std::string& imagePath, const ImageLoad* load, const DownloadPlan* plan);
    // It ended: outcome as the records name them ("complete", "cancelled",
    // "open_failed", "write_failed", "file_error", "thread_failed"), the
    // message shown, why, the exit code the command line would give, and
    // the image bytes sent (nullopt for a test).
    void ended(const std::string& outcome, const std::string& message, const std::string& reason, int exitCode,
               std::optional<std::int64_t> bytesSent);
    // Before the window goes: waits a moment for the records to be written.
    void close();

private:
    history::RunLog log_;
    std::string running_;  // the record's id of the run going on
};

}  // namespace tavrin
