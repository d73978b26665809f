// SPDX-License-Identifier: MIT
#pragma once
// A record's id and times.

#include <chrono>
#include <string>

namespace tavrin::history {

// A random (version 4) UUID, lower-case.
std::string NewRecordId();
// UTC as ISO 8601 with milliseconds: "2026-12-16T01:50:00.123Z".
std::string IsoTime(std::chrono::system_clock::time_point when);
std::string IsoTimeNow();

}  // namespace tavrin::history
