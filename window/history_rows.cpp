// SPDX-License-Identifier: MIT
#include "window/history_rows.h"

#include <system_error>

#include "history/free_text.h"
#include "history/history_store.h"
#include "history/sqlite_api.h"
#include "text/product_text.h"
#include "text/shown_text.h"
#include "window/local_time_text.h"

namespace tavrin {
namespace {

// Turns stored run records into the lines, cell texts and detail text of the history.
// ReadHistoryRows fetches the records, with a note when something prevented it, and HistoryLineOf
// derives one line from each. A line's `record` is its index in rows.records, so the two must stay
// in step. The outcome's words, kind and tone come from one table, searched by Known.
struct OutcomeShown {
    std::string_view code;
    const char* words;
    const char* kind;
    OutcomeTone tone;
};

// Several codes share the kind "Failed", so one filter choice finds them all while `words` still
// tells them apart.
constexpr OutcomeShown kOutcomes[] = {
    {"complete", "Complete", "Complete", OutcomeTone::Good},
    {"cancelled", "Cancelled", "Cancelled", OutcomeTone::Stopped},
    {"open_failed", "Failed (port did not open)", "Failed", OutcomeTone::Bad},
    {"write_failed", "Failed (writing to the port)", "Failed", OutcomeTone::Bad},
    {"file_error", "Failed (image file)", "Failed", OutcomeTone::Bad},
    {"thread_failed", "Failed (did not start)", "Failed", OutcomeTone::Bad},
    {"interrupted", "Interrupted (did not finish)", "Interrupted", OutcomeTone::Bad},
    {"running", "Running", "Running", OutcomeTone::Neutral},
};

// The pointer leads into the constant table, so it stays valid; nullptr means a code the table
// lacks, and callers must handle it.
const OutcomeShown* Known(const std::string& outcome) {
    for (const OutcomeShown& shown : kOutcomes) {
        if (shown.code == outcome) return &shown;
    }
    return nullptr;
}

// Gives no duration when either time cannot be read or the end lies before the start, so a value
// present is never negative.
std::optional<std::int64_t> SecondsBetween(const std::string& started, const std::string& ended) {
    const auto from = UtcTimeOf(started);
    const auto to = UtcTimeOf(ended);
    if (!from || !to || *to < *from) return std::nullopt;
    // Rounded to the nearest second: a 0.6 s test reads "1 s".
    return std::chrono::round<std::chrono::seconds>(*to - *from).count();
}

std::string TwoDigits(std::int64_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
}

// Each column names its field by a pointer to member: `number` when it is set, otherwise `text`,
// which must then be set because it is used unchecked. Product, outcome and times get their own
// wording; a missing number shows as empty.
std::string DetailValue(const history::RunRecord& record, const history::RecordColumn& column) {
    if (column.number) {
        const std::optional<std::int64_t>& value = record.*column.number;
        return value ? std::to_string(*value) : "";
    }
    const std::string& text = record.*column.text;
    if (column.text == &history::RunRecord::product) return ShownProductText(text);
    if (column.text == &history::RunRecord::outcome) return OutcomeWords(text);
    // A time that cannot be parsed fails this test and is shown as plain field text below.
    if ((column.text == &history::RunRecord::started_at || column.text == &history::RunRecord::ended_at) &&
        UtcTimeOf(text))
        return LocalDateTimeSecondsOf(text) + " (" + ShownText(text) + ")";
    return history::ShownFieldText(text);
}

}  // namespace

const std::array<std::string, kHistoryColumnCount>& HistoryColumnTitles() {
    static const std::array<std::string, kHistoryColumnCount> titles = {"Time",    "Serial",   "Port",      "Product",
                                                                        "Outcome", "Duration", "Image CRC", "Station"};
    return titles;
}

const std::vector<std::string>& OutcomeKinds() {
    // Past the first entry, these words must equal the kinds in kOutcomes letter for letter: the
    // controller compares them with a line's outcomeKind. Entry 0 is its "no filter" choice.
    static const std::vector<std::string> kinds = {
        std::string(kAnyOutcome), "Complete", "Failed", "Cancelled", "Interrupted", "Running"};
    return kinds;
}

std::string OutcomeWords(const std::string& outcome) {
    const OutcomeShown* known = Known(outcome);
    // An unknown code is shown as it was stored, made displayable, rather than left out.
    return known ? known->words : history::ShownFieldText(outcome);
}

// Uses the two largest units and cuts off the rest: 45 gives "45 s", 125 gives "2 min 05 s", and
// 3725 gives "1 h 02 min", its last 5 seconds dropped. No value gives an empty cell.
std::string DurationText(std::optional<std::int64_t> seconds) {
    if (!seconds) return "";
    const std::int64_t s = *seconds;
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + TwoDigits(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + TwoDigits(s / 60 % 60) + " min";
}

HistoryLine HistoryLineOf(const history::RunRecord& record, std::size_t index) {
    HistoryLine line;
    line.record = index;
    line.startedUtc = record.started_at;
    line.day = LocalDayOf(record.started_at);
    line.seconds = SecondsBetween(record.started_at, record.ended_at);
    const OutcomeShown* known = Known(record.outcome);
    line.tone = known ? known->tone : OutcomeTone::Neutral;
    // An empty kind matches none of the specific choices, so a line with an unknown outcome
    // appears only while the outcome filter is at 0.
    line.outcomeKind = known ? known->kind : "";
    line.cells[kTimeColumn] = LocalDateTimeSecondsOf(record.started_at);
    line.cells[kSerialColumn] = history::ShownFieldText(record.tag);
    line.cells[kPortColumn] = history::ShownFieldText(record.port);
    line.cells[kProductColumn] = ShownProductText(record.product);
    line.cells[kOutcomeColumn] = OutcomeWords(record.outcome);
    line.cells[kDurationColumn] = DurationText(line.seconds);
    line.cells[kImageCrcColumn] = history::ShownFieldText(record.image_crc32);
    line.cells[kStationColumn] = history::ShownFieldText(record.station);
    return line;
}

std::string RecordDetail(const history::RunRecord& record) {
    std::string detail;
    for (const history::RecordColumn& column : history::RecordColumns())
        detail += std::string(column.name) + ": " + DetailValue(record, column) + "\n";
    return detail;
}

HistoryRows ReadHistoryRows(std::filesystem::path file) {
    // The choice from ChooseHistory is the starting point; a path given here overrides both its
    // file and its switch, so a named file is read even where records are turned off.
    history::HistoryChoice choice = history::ChooseHistory({});
    if (!file.empty()) {
        choice.enabled = true;
        choice.file = std::move(file);
    }
    return ReadHistoryRows(choice);
}

HistoryRows ReadHistoryRows(const history::HistoryChoice& choice) {
    HistoryRows rows;
    // Tested before LoadSqlite, so the library is not loaded when records are off.
    if (!choice.enabled) {
        rows.note = "Records are off: the settings file says enabled=false in its [history] section.";
        return rows;
    }
    std::string why;
    if (!history::LoadSqlite(why)) {
        rows.note = "Records are unavailable: " + ShownText(why) + ".";
        return rows;
    }
    if (choice.file.empty()) {
        rows.note = "Records are unavailable: no home folder to keep them in.";
        return rows;
    }
    std::error_code ec;
    // A file that does not exist gives an empty history without a note. The error_code overload
    // does not throw when the check itself fails; it returns false, which ends here too.
    if (!std::filesystem::exists(choice.file, ec)) return rows;
    std::string error;
    std::string warning;
    // Open and Find report into the same `error`, so the single check below covers both.
    if (auto store = history::HistoryStore::Open(choice.file, history::HistoryStore::Mode::Read, error, warning)) {
        history::RecordFilter filter;
        filter.limit = kHistoryRows;
        rows.records = store->Find(filter, error);
    }
    // Which file, and why: the path and the reason come from outside.
    if (!error.empty()) rows.note = ShownText(choice.file.string() + ": " + error);
    for (std::size_t i = 0; i < rows.records.size(); ++i) rows.lines.push_back(HistoryLineOf(rows.records[i], i));
    return rows;
}

}  // namespace tavrin
