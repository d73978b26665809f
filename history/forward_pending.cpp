// SPDX-License-Identifier: MIT
#include "history/forward_pending.h"

#include "history/record_forwarder.h"
#include "history/record_identity.h"

namespace tavrin::history {
namespace {

// Records a transaction carries.
constexpr std::size_t kBatch = 500;

}  // namespace

ForwardSummary ForwardPending(HistoryStore& store, const std::string& connection, const std::atomic<bool>& stop) {
    ForwardSummary summary;
    while (!stop) {
        const std::vector<RunRecord> pending = store.Unforwarded(kBatch, summary.error);
        if (!summary.error.empty() || pending.empty()) return summary;
        const ForwardResult result = SendToServer(connection, pending, stop);
        if (!result.accepted.empty() && !store.MarkForwarded(result.accepted, IsoTimeNow(), summary.error)) return summary;
        summary.sent += result.accepted.size();
        if (!result.error.empty()) {
            summary.error = result.error;
            return summary;
        }
    }
    return summary;
}

}  // namespace tavrin::history
