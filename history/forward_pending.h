// SPDX-License-Identifier: MIT
#pragma once
// The local file's ended records that the shared server does not have yet,
// sent and marked as sent. The file stays the records' source of truth: what
// does not get through stays unmarked for the next try, and a record the
// server refuses is kept aside with the server's reason (shown by `history`),
// never holding back the records after it, until it is retried on request.

#include <cstddef>
#include <string>

#include "history/history_store.h"
#include "history/record_forwarder.h"

namespace tavrin::history {

struct ForwardSummary {
    std::size_t sent = 0;
    std::size_t refused = 0;      // refused in this send (kept aside)
    std::string refusedReason;    // the first refusal's reason
    std::string error;            // empty when nothing is left unsent
    std::string notice;           // the server's first warning, one line
    bool stopped = false;         // the caller said stop
};

// `retryRefused`: the records the server refused before go again first.
ForwardSummary ForwardPending(HistoryStore& store, const std::string& connection, const StopCheck& stopped,
                              bool retryRefused = false);

}  // namespace tavrin::history
