// SPDX-License-Identifier: MIT
#pragma once
// How one port's download ended, as the command reports it: the outcome's
// name for `--json`, and the port's exit code.

#include <optional>

#include "engine/download_engine.h"

namespace tavrin::cli {

enum class PortOutcome {
    Complete,      // "Download Complete!"
    Cancelled,     // Ctrl-C, SIGTERM or SIGHUP
    OpenFailed,    // "Open CommPort Fail", at the start or at a reopen
    WriteFailed,   // "Write CommPort Fail", a hang-up too
    FileError,     // "文件出错": the image refused, changed or gone
    ThreadFailed,  // "Thread Fail": the worker could not run
};

struct PortEnd {
    PortOutcome outcome = PortOutcome::Complete;
    int exitCode = 0;
};

// nullopt when the download started.
std::optional<PortEnd> EndOfStart(StartResult result);
PortEnd EndOfDownload(DownloadOutcome outcome);
// The image failed its checks before anything was sent.
PortEnd ImageRefusedEnd();
// Cancelled before the start: nothing was sent.
PortEnd CancelledEnd();

// "complete", "cancelled", "open_failed", "write_failed", "file_error", "thread_failed"
const char* OutcomeName(PortOutcome outcome);

}  // namespace tavrin::cli
