// SPDX-License-Identifier: MIT
#include "history/forward_pending.h"

#include "history/record_identity.h"

namespace tavrin::history {
namespace {

// Records a transaction carries: few enough that one cut off (a stop, a
// server gone) costs little to send again.
constexpr std::size_t kBatch = 100;

}  // namespace

ForwardSummary ForwardPending(HistoryStore& store, const std::string& connection, const StopCheck& stopped,
                              bool retryRefused) {
    ForwardSummary summary;
    // The refused ones are walked once, from the oldest: refused again, they
    // stay where they are.
    std::string after;
    while (!(stopped && stopped())) {
        std::vector<RunRecord> pending = store.Unforwarded(kBatch, summary.error, retryRefused, after);
        if (!summary.error.empty()) return summary;
        if (pending.empty()) {
            if (!retryRefused) return summary;
            retryRefused = false;
            continue;
        }
        if (retryRefused) after = pending.back().id;
        const ForwardResult result = SendToServer(connection, pending, stopped);
        if (summary.notice.empty()) summary.notice = result.notice;
        std::vector<std::pair<std::string, std::string>> refused;
        for (const RefusedRecord& r : result.refused) refused.emplace_back(r.id, r.reason);
        const std::string now = IsoTimeNow();
        if (!store.MarkForwarded(result.accepted, now, summary.error) || !store.MarkRefused(refused, now, summary.error)) {
            return summary;
        }
        summary.sent += result.accepted.size();
        if (summary.refusedReason.empty() && !refused.empty()) summary.refusedReason = refused.front().second;
        summary.refused += refused.size();
        if (!result.error.empty()) {
            summary.error = result.error;
            summary.stopped = result.stopped;
            return summary;
        }
    }
    summary.stopped = true;
    summary.error = "stopped";
    return summary;
}

}  // namespace tavrin::history
