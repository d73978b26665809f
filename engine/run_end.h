// SPDX-License-Identifier: MIT
#pragma once
// How a download or test ends, said once by the engine and shown as it is by
// every front end: the outcome, the program's fixed message, why, the exit
// code and what reached the device. A start that is refused ends the same
// way, returned instead of reported.

#include <cstdint>
#include <string>

namespace tavrin {

enum class Outcome {
    None,          // nothing started yet
    Running,
    Complete,      // "Download Complete!" (or the test code sent)
    Cancelled,
    OpenFailed,    // "Open CommPort Fail", at the start or at a reopen
    WriteFailed,   // "Write CommPort Fail", a hang-up too
    FileError,     // "文件出错": the image refused, changed or gone
    ThreadFailed,  // "Thread Fail": the worker could not run
};

// "running", "complete", "cancelled", "open_failed", "write_failed",
// "file_error", "thread_failed" ("none" before any start).
const char* OutcomeName(Outcome outcome);

enum class RunKind { Download, Test };

struct RunEnd {
    RunKind kind = RunKind::Download;
    Outcome outcome = Outcome::None;
    // The program's own text: "Download Complete!", "Send Test Code !",
    // "Open CommPort Fail", "Write CommPort Fail", "文件出错", "Thread Fail",
    // or "cancelled".
    std::string message;
    // Why, in words (an OS error, the image check's finding); empty when the
    // message says it all.
    std::string reason;
    // The port failure's portable cause ("busy", "not_found", ...); empty
    // when no port failed.
    std::string reasonCode;
    int exitCode = 0;
    // Image bytes the device got: the boot section's, then the sections'.
    std::uint64_t bytesSent = 0;
};

// Starting either runs (`started`) or is refused, with the end the refusal is.
struct StartResult {
    bool started = false;
    RunEnd refusal;

    static StartResult Started() { return {true, {}}; }
    static StartResult Refused(RunEnd end) { return {false, std::move(end)}; }
};

// The end of a run that sent nothing, for refusals made before the engine
// (an image the command refuses, a signal before the start).
RunEnd EndWithoutRun(RunKind kind, Outcome outcome, std::string reason = {});

}  // namespace tavrin
