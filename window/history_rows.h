// SPDX-License-Identifier: MIT
#pragma once
// What the History window shows, whatever toolkit draws it: the station's
// last records, newest first, one line each in an operator's order of
// columns (local time, serial, port, product, outcome, duration, image
// CRC, station), text from outside escaped and long free text cut, the
// outcome in words with a tone for its colour (the word alone carries the
// meaning), and a note saying why the list is empty when it is for a reason
// (records off, no SQLite on this system, a history that cannot be read).
// The records themselves stay for the export and the record's detail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_settings.h"
#include "history/run_record.h"

namespace tavrin {

// How many records the History window shows.
inline constexpr std::size_t kHistoryRows = 500;

enum HistoryColumn : std::size_t {
    kTimeColumn,
    kSerialColumn,
    kPortColumn,
    kProductColumn,
    kOutcomeColumn,
    kDurationColumn,
    kImageCrcColumn,
    kStationColumn,
    kHistoryColumnCount
};

// The columns' headers, in HistoryColumn's order.
const std::array<std::string, kHistoryColumnCount>& HistoryColumnTitles();

// The colour an outcome is drawn in; its word says the same.
enum class OutcomeTone { Neutral, Good, Bad, Stopped };

// The outcome filter's choices: any, then one per kind of end.
const std::vector<std::string>& OutcomeKinds();
inline constexpr std::string_view kAnyOutcome = "All outcomes";
inline constexpr std::string_view kAnyDay = "All days";

struct HistoryLine {
    std::array<std::string, kHistoryColumnCount> cells;
    OutcomeTone tone = OutcomeTone::Neutral;
    std::string outcomeKind;              // one of OutcomeKinds()
    std::string day;                      // the local date it started, "2026-12-18"
    std::string startedUtc;               // as recorded, for sorting by time
    std::optional<std::int64_t> seconds;  // how long it ran, for sorting by duration
    std::size_t record = 0;               // its index in HistoryRows::records
};

struct HistoryRows {
    std::vector<HistoryLine> lines;           // one per record, newest first
    std::vector<history::RunRecord> records;  // as read, for the export and the detail
    std::string note;                         // empty unless there is a reason for no rows
};

// An outcome as the operator reads it: "Complete", "Failed (port did not open)", ...
std::string OutcomeWords(const std::string& outcome);
// "42 s", "3 min 05 s", "1 h 02 min"; "" while it has no end.
std::string DurationText(std::optional<std::int64_t> seconds);

HistoryLine HistoryLineOf(const history::RunRecord& record, std::size_t index);
// Every field of `record`, one "name: value" line each, readably: times in
// local time, the product decoded, the outcome in words, text escaped.
std::string RecordDetail(const history::RunRecord& record);

// The records of `file` (the settings' choice when empty); no file yet: no rows, no note.
HistoryRows ReadHistoryRows(std::filesystem::path file = {});
// The records where `choice` keeps them; off or no SQLite: a note says so.
HistoryRows ReadHistoryRows(const history::HistoryChoice& choice);

}  // namespace tavrin
