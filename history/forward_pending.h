// SPDX-License-Identifier: MIT
#pragma once
// The local file's ended records that the shared server does not have yet,
// sent and marked as sent. The file stays the records' source of truth: what
// does not get through stays unmarked for the next try.

#include <atomic>
#include <cstddef>
#include <string>

#include "history/history_store.h"

namespace tavrin::history {

struct ForwardSummary {
    std::size_t sent = 0;
    std::string error;  // empty when nothing is left unsent
};

ForwardSummary ForwardPending(HistoryStore& store, const std::string& connection, const std::atomic<bool>& stop);

}  // namespace tavrin::history
