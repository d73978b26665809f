// SPDX-License-Identifier: MIT
#include "history/record_forwarder.h"

namespace tavrin::history {

bool ForwardingSupported() { return false; }

ForwardResult SendToServer(const std::string&, const std::vector<RunRecord>&, const StopCheck&) {
    ForwardResult result;
    result.error = "forwarding to PostgreSQL is Linux-only for now";
    return result;
}

// Nothing of it is shown where nothing is sent.
std::string ShownConnection(const std::string&) { return "(a PostgreSQL server)"; }

}  // namespace tavrin::history
