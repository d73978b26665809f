// SPDX-License-Identifier: MIT
#include "support/json_events.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrin::testcli {

// Turns printed JSON lines into events, groups them by port or kind, and checks one port's
// sequence through gtest expectations. ExpectSoundSequence counts starts and ends over its whole
// input, so the merged events of two ports would fail it; split them with EventsByPort first.
std::vector<Event> ParseEventLines(const std::string& out) {
    std::vector<Event> events;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a malformed or empty line parses to a discarded value, which is no
        // object and so fails the expectation instead of throwing.
        const Event event = Event::parse(line, nullptr, false);
        EXPECT_TRUE(event.is_object() && event.contains("event") && event.contains("port"))
            << "not an event line: " << line;
        // Non-objects are dropped because the functions below look up keys in each event.
        if (event.is_object()) events.push_back(event);
    }
    return events;
}

std::map<std::string, std::vector<Event>> EventsByPort(const std::vector<Event>& events) {
    std::map<std::string, std::vector<Event>> byPort;
    for (const Event& e : events) byPort[e.value("port", "")].push_back(e);
    return byPort;
}

std::vector<Event> OfKind(const std::vector<Event>& events, const std::string& kind) {
    std::vector<Event> matching;
    for (const Event& e : events) {
        if (e["event"] == kind) matching.push_back(e);
    }
    return matching;
}

void ExpectSoundSequence(const std::vector<Event>& events, double maxGapSeconds) {
    // ASSERT leaves the function here, so front() and back() are never called on an empty list.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front()["event"], "start");
    EXPECT_EQ(events.back()["event"], "end");
    EXPECT_EQ(OfKind(events, "start").size(), 1u);
    EXPECT_EQ(OfKind(events, "end").size(), 1u);
    // The start is at elapsed time 0.
    double lastElapsed = 0;
    std::uint64_t lastSent = 0;
    int lastPercent = 0;
    bool pastBoot = false;
    const std::vector<Event> progress = OfKind(events, "progress");
    const bool complete = events.back()["outcome"] == "complete";
    for (const Event& p : progress) {
        const auto sent = p["sent_bytes"].get<std::uint64_t>();
        const double elapsed = p["elapsed_seconds"].get<double>();
        EXPECT_GE(sent, lastSent) << p;
        // One bar over the whole run: it never goes back, and only the last
        // event of a complete download says 100.
        const int percent = p["percent"].get<int>();
        EXPECT_GE(percent, lastPercent) << p;
        // Compares addresses, hence positions: the loop must bind by reference, as a copy would
        // never match the last element.
        EXPECT_EQ(percent == 100, complete && &p == &progress.back()) << p;
        lastPercent = percent;
        // The boot phase comes first, if at all.
        EXPECT_TRUE(p["phase"] == "main" || (p["phase"] == "boot" && !pastBoot)) << p;
        pastBoot = p["phase"] == "main";
        EXPECT_LE(sent, p["total_bytes"].get<std::uint64_t>()) << p;
        EXPECT_GE(elapsed, lastElapsed) << p;
        // The first gap is measured from 0; the one between the last progress and the end is not
        // checked.
        EXPECT_LE(elapsed - lastElapsed, maxGapSeconds) << "no progress for too long before " << p;
        lastElapsed = elapsed;
        lastSent = sent;
    }
}

}  // namespace tavrin::testcli
