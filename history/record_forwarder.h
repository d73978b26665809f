// SPDX-License-Identifier: MIT
#pragma once
// Sending records to the line's shared PostgreSQL server, table
// `tavrin_records` with the records' columns (made, and given new columns,
// when missing). Inserts are keyed by id and idempotent, so a record sent
// twice is there once. Linux only for now.

#include <atomic>
#include <string>
#include <vector>

#include "history/run_record.h"

namespace tavrin::history {

// The longest a connection attempt takes.
inline constexpr int kConnectTimeoutSeconds = 3;

struct ForwardResult {
    std::vector<std::string> accepted;  // ids the server now has
    std::string error;                  // why the rest did not go; empty when all went
};

bool ForwardingSupported();
// Sends `records` in one transaction; gives up (error) at once once `stop` is set.
ForwardResult SendToServer(const std::string& connection, const std::vector<RunRecord>& records,
                           const std::atomic<bool>& stop);
// The connection string as it may be shown: without its password.
std::string ShownConnection(const std::string& connection);

}  // namespace tavrin::history
