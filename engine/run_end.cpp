// SPDX-License-Identifier: MIT
#include "engine/run_end.h"

#include "engine/exit_codes.h"
#include "engine/message_texts.h"

namespace tavrin {

// The switch has no default, so a compiler can warn when a new outcome lacks a name. ThreadFailed
// leaves through the break and shares the final return with values outside the enum.
const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::None: return "none";
        case Outcome::Running: return "running";
        case Outcome::Complete: return "complete";
        case Outcome::Cancelled: return "cancelled";
        case Outcome::OpenFailed: return "open_failed";
        case Outcome::WriteFailed: return "write_failed";
        case Outcome::FileError: return "file_error";
        case Outcome::ThreadFailed: break;
    }
    return "thread_failed";
}

// Fills in the message and exit code that belong to the outcome. The reason code stays empty and
// the sent bytes stay 0 from RunEnd's defaults, since no port was used.
RunEnd EndWithoutRun(RunKind kind, Outcome outcome, std::string reason) {
    RunEnd end;
    end.kind = kind;
    end.outcome = outcome;
    end.reason = std::move(reason);
    switch (outcome) {
        case Outcome::Cancelled:
            end.message = text::kCancelled;
            end.exitCode = kExitCancelled;
            break;
        case Outcome::OpenFailed:
            end.message = text::kOpenFail;
            end.exitCode = kExitOpenFailed;
            break;
        case Outcome::FileError:
            // Refused before anything was sent: the image, not the port.
            end.message = text::kFileError;
            end.exitCode = kExitImageRefused;
            break;
        // ThreadFailed lands here; the outcome field keeps whatever the caller passed.
        default:
            end.message = text::kThreadFail;
            end.exitCode = kExitUsage;
            break;
    }
    return end;
}

}  // namespace tavrin
