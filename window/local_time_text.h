// SPDX-License-Identifier: MIT
#pragma once
// Times as the operator at the bench reads them: the machine's local time.

#include <chrono>
#include <optional>
#include <string>

namespace tavrin {

// Now: "14:32:05".
std::string LocalTimeOfDay();

// A record's UTC time ("2026-12-18T13:32:05.123Z") as "2026-12-18 14:32";
// the text as it was (escaped) when it does not read as one.
std::string LocalDateTimeOf(const std::string& isoUtc);
// The same to the second: "2026-12-18 14:32:05".
std::string LocalDateTimeSecondsOf(const std::string& isoUtc);
// Its local date, "2026-12-18"; "" when it does not read as a time.
std::string LocalDayOf(const std::string& isoUtc);

// A record's UTC time to the millisecond; nullopt when it does not read as one.
std::optional<std::chrono::sys_time<std::chrono::milliseconds>> UtcTimeOf(const std::string& isoUtc);

}  // namespace tavrin
