// SPDX-License-Identifier: MIT
#pragma once
// The small result type of the serial layer: success, or an errno with a text a
// person can read. The layer never prints; callers decide what to show.

#include <string>

namespace tavrin {

struct PortResult {
    int error = 0;            // errno value, 0 on success
    std::string reason;       // e.g. "/dev/ttyUSB0: Device or resource busy"

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }

    static PortResult success() { return {}; }
    static PortResult failure(int error, std::string reason) { return {error == 0 ? -1 : error, std::move(reason)}; }
};

}  // namespace tavrin
