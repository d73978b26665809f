// SPDX-License-Identifier: MIT
#pragma once
// Times as the operator at the bench reads them: the machine's local time.

#include <string>

namespace tavrin {

// Now: "14:32:05".
std::string LocalTimeOfDay();

// A record's UTC time ("2026-12-18T13:32:05.123Z") as "2026-12-18 14:32";
// the text as it was (escaped) when it does not read as one.
std::string LocalDateTimeOf(const std::string& isoUtc);

}  // namespace tavrin
