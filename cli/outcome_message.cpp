// SPDX-License-Identifier: MIT
#include "cli/outcome_message.h"

#include "engine/message_texts.h"

namespace tavrin::cli {

// Picks the fixed text for an outcome in one switch; ThreadFailed breaks out to the last return,
// which also answers a value outside the enum.
const char* OutcomeMessage(PortOutcome outcome) {
    switch (outcome) {
        case PortOutcome::Complete: return text::kDownloadComplete;
        case PortOutcome::Cancelled: return "cancelled";
        case PortOutcome::OpenFailed: return text::kOpenFail;
        case PortOutcome::WriteFailed: return text::kWriteFail;
        case PortOutcome::FileError: return text::kFileError;
        case PortOutcome::ThreadFailed: break;
    }
    return text::kThreadFail;
}

}  // namespace tavrin::cli
