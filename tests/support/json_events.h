// SPDX-License-Identifier: MIT
#pragma once
// Reading back `download --json`: every line one JSON object, and one port's
// events in a sound order.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace tavrin::testcli {

using Event = nlohmann::json;

// Each line of `out` parsed; a line that is no JSON object fails the test.
std::vector<Event> ParseEventLines(const std::string& out);

// The events grouped by their `port`, each group in the order printed.
std::map<std::string, std::vector<Event>> EventsByPort(const std::vector<Event>& events);

// One `start` first and one `end` last; `progress` with bytes, a percent and
// elapsed time that never go back, 100 % only in a complete download's last
// event, the boot phase (if any) before the main one, and no more than `maxGapSeconds`
// between two progress events (or the start and the first).
void ExpectSoundSequence(const std::vector<Event>& events, double maxGapSeconds);

// The events of one kind.
std::vector<Event> OfKind(const std::vector<Event>& events, const std::string& kind);

}  // namespace tavrin::testcli
