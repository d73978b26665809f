// SPDX-License-Identifier: MIT
#pragma once
// Sending records to the line's shared PostgreSQL server, table
// `tavrin_records` (see server_table.h: made when missing, ours migrated,
// anyone else's refused). Inserts are keyed by id and idempotent, so a record
// sent twice is there once; each record has a savepoint of its own, so one
// the server refuses is set aside with the server's reason and costs only
// itself. Every step is bounded on this side: a server that stops answering
// lets go within the bounds below, or as soon as the caller says stop.
// Linux only for now.

#include <functional>
#include <string>
#include <vector>

#include "history/run_record.h"

namespace tavrin::history {

// The longest a connection attempt takes.
inline constexpr int kConnectTimeoutSeconds = 3;
// The longest one statement takes, sending and answer.
inline constexpr int kStatementTimeoutSeconds = 5;

struct RefusedRecord {
    std::string id;
    std::string reason;  // the server's message, one line
};

struct ForwardResult {
    std::vector<std::string> accepted;    // ids the server now has
    std::vector<RefusedRecord> refused;   // records the server will not take as they are
    std::string error;                    // why the rest did not go; empty when all went
    std::string notice;                   // the server's first warning, one line; empty: none
    bool stopped = false;                 // the caller said stop
};

// Asked between steps and while waiting for the server: true ends the send at once.
using StopCheck = std::function<bool()>;

bool ForwardingSupported();
// Sends `records` in one transaction.
ForwardResult SendToServer(const std::string& connection, const std::vector<RunRecord>& records,
                           const StopCheck& stopped);
// The connection string as it may be shown: without any option libpq holds
// secret, and nothing of one libpq cannot parse.
std::string ShownConnection(const std::string& connection);

}  // namespace tavrin::history
