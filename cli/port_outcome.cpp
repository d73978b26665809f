// SPDX-License-Identifier: MIT
#include "cli/port_outcome.h"

#include "cli/exit_codes.h"

namespace tavrin::cli {

// Turns the engine's results into the pair the command reports, an outcome and an exit code.
// EndOfStart answers for a start and gives an end only when there is no run to wait for;
// EndOfDownload answers for a run that has ended. Values without an outcome of their own, such as
// Busy, leave the switch and become ThreadFailed with kExitUsage.
std::optional<PortEnd> EndOfStart(StartResult result) {
    switch (result) {
        case StartResult::Started: return std::nullopt;
        case StartResult::NoPort:
        case StartResult::OpenFailed: return PortEnd{PortOutcome::OpenFailed, kExitOpenFailed};
        case StartResult::NoImage:
        case StartResult::ImageRefused: return ImageRefusedEnd();
        case StartResult::Busy:
        case StartResult::ThreadFailed: break;
    }
    return PortEnd{PortOutcome::ThreadFailed, kExitUsage};
}

PortEnd EndOfDownload(DownloadOutcome outcome) {
    switch (outcome) {
        case DownloadOutcome::Complete: return {PortOutcome::Complete, kExitOk};
        case DownloadOutcome::Cancelled: return {PortOutcome::Cancelled, kExitCancelled};
        case DownloadOutcome::OpenFailed: return {PortOutcome::OpenFailed, kExitOpenFailed};
        case DownloadOutcome::WriteFailed: return {PortOutcome::WriteFailed, kExitWriteFailed};
        // The outcome alone does not give the exit code: a file error during the download shares
        // the write failure's code, while ImageRefusedEnd pairs FileError with kExitImageRefused.
        case DownloadOutcome::FileError: return {PortOutcome::FileError, kExitWriteFailed};
        case DownloadOutcome::None:
        case DownloadOutcome::Running: break;
    }
    // The worker ended without saying how: no download took place.
    return {PortOutcome::ThreadFailed, kExitUsage};
}

PortEnd ImageRefusedEnd() { return {PortOutcome::FileError, kExitImageRefused}; }

// Goes through EndOfDownload so that a cancel before the start and one during the run carry the
// same code.
PortEnd CancelledEnd() { return EndOfDownload(DownloadOutcome::Cancelled); }

const char* OutcomeName(PortOutcome outcome) {
    switch (outcome) {
        case PortOutcome::Complete: return "complete";
        case PortOutcome::Cancelled: return "cancelled";
        case PortOutcome::OpenFailed: return "open_failed";
        case PortOutcome::WriteFailed: return "write_failed";
        case PortOutcome::FileError: return "file_error";
        case PortOutcome::ThreadFailed: break;
    }
    return "thread_failed";
}

}  // namespace tavrin::cli
