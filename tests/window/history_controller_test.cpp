// SPDX-License-Identifier: MIT
// The History window on a fake view: lines in an operator's order of
// columns, local time to the second, the outcome in words, newest first;
// filters by serial, outcome and day, alone and together; sorting by a
// clicked column; the whole record on selection; a GB18030 product shown
// as the main window shows it; a note instead of lines when records are off.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/local_zone.h"
#include "window/history_controller.h"

namespace tavrin {
namespace {

// Local time eight hours ahead of UTC.
struct EightHoursAhead : testing::LocalZone {
    // A POSIX zone string counts hours west of Greenwich as positive, so -8 means UTC+8.
    EightHoursAhead() : LocalZone("CST-8") {}
};

// Keeps only the latest value of each call, so a test reads what the window would show at that
// moment, not how it got there.
class FakeHistoryView final : public HistoryView {
public:
    void showNote(const std::string& text) override { note = text; }
    void showFilterChoices(const std::vector<std::string>& o, const std::vector<std::string>& d) override {
        outcomes = o;
        days = d;
    }
    void showLines(const std::vector<HistoryLine>& shown, HistoryColumn column, bool up,
                   std::optional<std::size_t> chosen) override {
        lines = shown;
        sortColumn = column;
        ascending = up;
        selected = chosen;
    }
    void showDetail(const std::string& text) override { detail = text; }

    // One column of the lines, top to bottom.
    std::vector<std::string> Column(HistoryColumn column) const {
        std::vector<std::string> cells;
        for (const HistoryLine& line : lines) cells.push_back(line.cells[column]);
        return cells;
    }

    // Differs from the empty string on purpose: a check for "" then passes only if the controller
    // really called showNote.
    std::string note = "(never shown)";
    std::vector<std::string> outcomes;
    std::vector<std::string> days;
    std::vector<HistoryLine> lines;
    // The column count is no real column, so a check of the sort column cannot pass before
    // showLines has run.
    HistoryColumn sortColumn = kHistoryColumnCount;
    bool ascending = true;
    std::optional<std::size_t> selected;
    std::string detail = "(never shown)";
};

// One row of test data. An empty `ended` is a run without a recorded end, and rows that name no
// port get COM3.
struct Run {
    const char* tag;
    const char* started;  // UTC
    const char* ended;
    const char* outcome;
    const char* port = "COM3";
};

// Records as the store gives them: newest first.
HistoryRows RowsOf(const std::vector<Run>& runs) {
    HistoryRows rows;
    for (const Run& run : runs) {
        history::RunRecord& r = rows.records.emplace_back();
        r.id = std::string("id-") + run.tag;
        r.kind = "download";
        r.tag = run.tag;
        r.started_at = run.started;
        r.ended_at = run.ended;
        r.outcome = run.outcome;
        r.port = run.port;
        r.station = "bench-2";
        r.image_crc32 = "1A2B3C4D";
        // Kept as raw bytes in the record; the decoding happens when the line is made, so the
        // product cells test it too.
        r.product = "K2 \xb2\xfa\xc6\xb7";  // "K2 产品" in GB18030
    }
    // Line i is made from record i and told that index, which ties the two together however the
    // lines are later filtered or sorted.
    for (std::size_t i = 0; i < rows.records.size(); ++i) rows.lines.push_back(HistoryLineOf(rows.records[i], i));
    return rows;
}

// A shift over two local days (08:00 local is midnight UTC).
const std::vector<Run> kShift = {
    {"SN-0815", "2025-12-16T17:10:00.000Z", "2025-12-16T17:11:05.400Z", "complete", "COM4"},  // 17 Dec 01:10 local
    {"sn-0816", "2025-12-16T09:00:00.000Z", "2025-12-16T09:00:12.000Z", "write_failed"},
    {"SN-0815", "2025-12-16T08:59:00.000Z", "2025-12-16T08:59:30.000Z", "cancelled"},
    {"AB-0001", "2025-12-16T01:00:00.000Z", "2025-12-16T02:02:00.000Z", "complete"},
    {"SN-0900", "2025-12-15T23:00:00.000Z", "", "interrupted", "COM10"},  // 16 Dec 07:00 local
};

TEST(HistoryWindow, LinesInAnOperatorsOrderNewestFirstInLocalTime) {
    // Has to stand before RowsOf, which already writes the cells in local time.
    EightHoursAhead zone;
    FakeHistoryView view;
    HistoryController controller(view, RowsOf(kShift));
    controller.Start();
    EXPECT_EQ(view.note, "");
    EXPECT_EQ(view.detail, "");
    EXPECT_EQ(view.sortColumn, kTimeColumn);
    EXPECT_FALSE(view.ascending);
    // Stops the test here when the count is wrong, since lines[0] is indexed below.
    ASSERT_EQ(view.lines.size(), 5u);
    // 17:10 UTC plus eight hours is 01:10 on the next day, and the run's 65.4 seconds read as 1
    // min 05 s.
    const std::array<std::string, kHistoryColumnCount> first = {
        "2025-12-17 01:10:00", "SN-0815", "COM4", "K2 产品", "Complete", "1 min 05 s", "1A2B3C4D", "bench-2"};
    for (std::size_t c = 0; c < kHistoryColumnCount; ++c) EXPECT_EQ(view.lines[0].cells[c], first[c]) << c;
    EXPECT_EQ(view.lines[0].tone, OutcomeTone::Good);
    EXPECT_EQ(view.Column(kOutcomeColumn),
              (std::vector<std::string>{"Complete", "Failed (writing to the port)", "Cancelled", "Complete",
                                        "Interrupted (did not finish)"}));
    // From an hour up the seconds are dropped: 62 minutes read as 1 h 02 min. The run without an
    // end has an empty cell.
    EXPECT_EQ(view.Column(kDurationColumn), (std::vector<std::string>{"1 min 05 s", "12 s", "30 s", "1 h 02 min", ""}));
    // Each local day is offered once, newest first. The run of 23:00 UTC on the 15th falls on the
    // 16th locally, so the 15th is not a choice.
    EXPECT_EQ(view.days, (std::vector<std::string>{"All days", "2025-12-17", "2025-12-16"}));
    EXPECT_EQ(view.outcomes.front(), "All outcomes");
}

struct FilterCase {
    const char* name;
    std::string serial;
    const char* outcome;  // as the choice reads
    const char* day;
    std::vector<std::string> serials;  // the lines left, top to bottom
};

// The controller takes a choice by its index, while the cases name it by its text. A text that is
// not offered records a failure and gives 0, the "All" entry, so the test can run on.
std::size_t ChoiceOf(const std::vector<std::string>& choices, const std::string& text) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == text) return i;
    }
    ADD_FAILURE() << "no choice " << text;
    return 0;
}

TEST(HistoryWindow, FiltersBySerialOutcomeAndDayAloneAndTogether) {
    EightHoursAhead zone;
    // The filters combine with "and". SN-0815 has a complete run on the 17th and a cancelled one
    // on the 16th, so asking for serial 0815, Complete and the 16th leaves nothing, though any two
    // of the three leave a line.
    const FilterCase cases[] = {
        {"none", "", "All outcomes", "All days", {"SN-0815", "sn-0816", "SN-0815", "AB-0001", "SN-0900"}},
        {"any part of the serial, case ignored",
         "sn-08",
         "All outcomes",
         "All days",
         {"SN-0815", "sn-0816", "SN-0815"}},
        {"a whole serial", "SN-0815", "All outcomes", "All days", {"SN-0815", "SN-0815"}},
        {"a serial nobody has", "XX", "All outcomes", "All days", {}},
        {"failed", "", "Failed", "All days", {"sn-0816"}},
        {"interrupted is its own kind", "", "Interrupted", "All days", {"SN-0900"}},
        {"a local day, not the UTC one", "", "All outcomes", "2025-12-17", {"SN-0815"}},
        {"the day before", "", "All outcomes", "2025-12-16", {"sn-0816", "SN-0815", "AB-0001", "SN-0900"}},
        {"serial and outcome", "0815", "Complete", "All days", {"SN-0815"}},
        {"serial, outcome and day", "0815", "Complete", "2025-12-16", {}},
        {"outcome and day", "", "Complete", "2025-12-16", {"AB-0001"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view and controller for each case, so no filter carries over from the one
        // before.
        FakeHistoryView view;
        HistoryController controller(view, RowsOf(kShift));
        controller.Start();
        controller.OnSerialFilter(c.serial);
        controller.OnOutcomeFilter(ChoiceOf(view.outcomes, c.outcome));
        controller.OnDayFilter(ChoiceOf(view.days, c.day));
        EXPECT_EQ(view.Column(kSerialColumn), c.serials);
        std::vector<std::string> exported;
        // Compared in order as well: the exported records must follow the lines shown, not the
        // order of the store.
        for (const history::RunRecord& r : controller.ShownRecords()) exported.push_back(r.tag);
        EXPECT_EQ(exported, c.serials) << "the export takes the lines shown";
    }
}

// `clicks` are made in turn after the start; the other fields are what the view must show after
// the last one.
struct SortCase {
    const char* name;
    std::vector<HistoryColumn> clicks;
    HistoryColumn column;
    bool ascending;
    std::vector<std::string> serials;
};

TEST(HistoryWindow, AClickedColumnSortsASecondClickTurnsTheOrder) {
    EightHoursAhead zone;
    // The first click on a new column takes that column's own direction: serial and port go up,
    // duration and time go down. A click on the column already sorted by turns it, and since the
    // window starts on time, newest first, a single click on time gives oldest first.
    const SortCase cases[] = {
        {"time: oldest first on a click",
         {kTimeColumn},
         kTimeColumn,
         true,
         {"SN-0900", "AB-0001", "SN-0815", "sn-0816", "SN-0815"}},
        {"serial: from A, case ignored, alike in time order",
         {kSerialColumn},
         kSerialColumn,
         true,
         {"AB-0001", "SN-0815", "SN-0815", "sn-0816", "SN-0900"}},
        {"serial twice: from Z",
         {kSerialColumn, kSerialColumn},
         kSerialColumn,
         false,
         {"SN-0900", "sn-0816", "SN-0815", "SN-0815", "AB-0001"}},
        {"duration: longest first, none last",
         {kDurationColumn},
         kDurationColumn,
         false,
         {"AB-0001", "SN-0815", "SN-0815", "sn-0816", "SN-0900"}},
        {"port as words", {kPortColumn}, kPortColumn, true, {"SN-0900", "sn-0816", "SN-0815", "AB-0001", "SN-0815"}},
        {"back to time: newest first",
         {kSerialColumn, kTimeColumn},
         kTimeColumn,
         false,
         {"SN-0815", "sn-0816", "SN-0815", "AB-0001", "SN-0900"}},
    };
    // Ports compare as text, so COM10 comes before COM3, and the three COM3 runs stay newest first
    // among themselves. Serials ignore case; by plain byte order sn-0816 would come after SN-0900
    // instead of before it.
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHistoryView view;
        HistoryController controller(view, RowsOf(kShift));
        controller.Start();
        for (HistoryColumn column : c.clicks) controller.OnColumnClicked(column);
        EXPECT_EQ(view.sortColumn, c.column);
        EXPECT_EQ(view.ascending, c.ascending);
        EXPECT_EQ(view.Column(kSerialColumn), c.serials);
    }
}

TEST(HistoryWindow, TheWholeRecordShowsOnSelectionAndFollowsItsLine) {
    EightHoursAhead zone;
    FakeHistoryView view;
    HistoryRows rows = RowsOf(kShift);
    // Set after RowsOf has made the lines, so these fields can reach the view only through the
    // record's detail, not through a cell.
    rows.records[1].message = "Write CommPort Fail";
    rows.records[1].reason = "EIO\x1b[2J";
    rows.records[1].bytes_sent = 4096;
    HistoryController controller(view, std::move(rows));
    controller.Start();
    controller.OnSelected(1);
    // Times appear in local form with the stored UTC text behind them, 09:00 UTC being 17:00 here.
    // Fields without a value keep their line with nothing after the colon, and the escape
    // character in `reason` is written out as text.
    for (const char* line : {"id: id-sn-0816\n", "tag: sn-0816\n", "outcome: Failed (writing to the port)\n",
                             "started_at: 2025-12-16 17:00:00 (2025-12-16T09:00:00.000Z)\n",
                             "ended_at: 2025-12-16 17:00:12 (2025-12-16T09:00:12.000Z)\n", "product: K2 产品\n",
                             "product_hex: \n", "bytes_sent: 4096\n", "bytes_total: \n",
                             "message: Write CommPort Fail\n", "reason: EIO\\x1B[2J\n", "station: bench-2\n"}) {
        EXPECT_NE(view.detail.find(line), std::string::npos) << line << " in\n" << view.detail;
    }
    // rfind with position 0 can match only at the very start, so this checks that the detail
    // begins with the id.
    EXPECT_EQ(view.detail.rfind("id: ", 0), 0u) << "every field, in the records' order";

    controller.OnColumnClicked(kSerialColumn);  // sn-0816 moves to the fourth line
    // Sorted by serial the order is AB-0001, SN-0815, SN-0815, sn-0816, SN-0900, so the selected
    // record is now at index 3, counted from zero.
    EXPECT_EQ(view.selected, std::optional<std::size_t>(3));
    EXPECT_NE(view.detail.find("tag: sn-0816\n"), std::string::npos);

    controller.OnSerialFilter("AB");  // filtered away: no longer selected
    EXPECT_EQ(view.selected, std::nullopt);
    EXPECT_EQ(view.detail, "");
    // Clearing the filter brings the line back, but the selection was dropped when the line went.
    controller.OnSerialFilter("");
    EXPECT_EQ(view.selected, std::nullopt) << "it does not come back selected";

    controller.OnSelected(std::nullopt);
    EXPECT_EQ(view.detail, "");
    controller.OnSelected(99);
    EXPECT_EQ(view.detail, "") << "a line that is not there selects nothing";
}

// `raw` is the product as the record stores it, `shown` the text expected in both the line's cell
// and the detail.
struct ProductCase {
    const char* name;
    std::string raw;
    std::string shown;
};

TEST(HistoryWindow, AProductIsShownAsTheMainWindowShowsIt) {
    // Bytes that read neither as UTF-8 nor as GB18030 are written out one by one as \xNN, and so
    // is a control character inside text that does decode.
    const ProductCase cases[] = {
        {"GB18030 decoded", "\xd6\xd0\xce\xc4\xb2\xfa\xc6\xb7", "中文产品"},
        {"UTF-8 as it is", "Ström", "Ström"},
        {"a control character stays escaped", "\xd6\xd0\xce\xc4\x1b[2J", "中文\\x1B[2J"},
        {"bytes that are no text", "K2\xff\xfe", "K2\\xFF\\xFE"},
    };
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        history::RunRecord record;
        record.product = c.raw;
        EXPECT_EQ(HistoryLineOf(record, 0).cells[kProductColumn], c.shown);
        // The line and the detail are made by separate functions, so both are checked for the same
        // text.
        EXPECT_NE(RecordDetail(record).find("product: " + c.shown + "\n"), std::string::npos);
    }
}

TEST(HistoryWindow, OutcomesInWordsWithATone) {
    // `words` fill the cell, while `kind` is the coarser group: three different failures share
    // "Failed". Interrupted has the same bad tone but a kind of its own, and an unknown outcome is
    // shown escaped, neutral and without a kind.
    const struct {
        const char* outcome;
        const char* words;
        OutcomeTone tone;
        const char* kind;
    } cases[] = {
        {"complete", "Complete", OutcomeTone::Good, "Complete"},
        {"cancelled", "Cancelled", OutcomeTone::Stopped, "Cancelled"},
        {"open_failed", "Failed (port did not open)", OutcomeTone::Bad, "Failed"},
        {"file_error", "Failed (image file)", OutcomeTone::Bad, "Failed"},
        {"thread_failed", "Failed (did not start)", OutcomeTone::Bad, "Failed"},
        {"interrupted", "Interrupted (did not finish)", OutcomeTone::Bad, "Interrupted"},
        {"running", "Running", OutcomeTone::Neutral, "Running"},
        {"new\x1b", "new\\x1B", OutcomeTone::Neutral, ""},  // one a later version wrote
    };
    for (const auto& c : cases) {
        history::RunRecord record;
        record.outcome = c.outcome;
        const HistoryLine line = HistoryLineOf(record, 0);
        EXPECT_EQ(line.cells[kOutcomeColumn], c.words) << c.outcome;
        EXPECT_EQ(line.tone, c.tone) << c.outcome;
        EXPECT_EQ(line.outcomeKind, c.kind) << c.outcome;
    }
}

TEST(HistoryWindow, DurationsAndTimesThatDoNotRead) {
    // Durations are rounded to the nearest second before they are split up: 0.4 s reads as 0 s,
    // and 59.6 s becomes 60 and so 1 min 00 s. An end before the start, a missing end or an
    // unreadable start gives an empty cell.
    const struct {
        const char* started;
        const char* ended;
        const char* duration;
    } cases[] = {
        {"2025-12-16T09:00:00.000Z", "2025-12-16T09:00:00.400Z", "0 s"},
        {"2025-12-16T09:00:00.000Z", "2025-12-16T09:00:59.600Z", "1 min 00 s"},
        {"2025-12-16T09:00:00.000Z", "2025-12-16T10:00:00.000Z", "1 h 00 min"},
        {"2025-12-16T09:00:00.000Z", "2025-12-16T08:00:00.000Z", ""},  // a clock set back
        {"2025-12-16T09:00:00.000Z", "", ""},
        {"yesterday\x1b", "2025-12-16T10:00:00.000Z", ""},
    };
    // No zone is set, as a difference between two UTC times does not depend on it.
    for (const auto& c : cases) {
        history::RunRecord record;
        record.started_at = c.started;
        record.ended_at = c.ended;
        EXPECT_EQ(HistoryLineOf(record, 0).cells[kDurationColumn], c.duration) << c.started << " " << c.ended;
    }
    // A start that cannot be read is shown as it was stored, with control characters escaped, and
    // belongs to no day.
    history::RunRecord odd;
    odd.started_at = "yesterday\x1b";
    EXPECT_EQ(HistoryLineOf(odd, 0).cells[kTimeColumn], "yesterday\\x1B");
    EXPECT_EQ(HistoryLineOf(odd, 0).day, "");
}

TEST(HistoryWindow, NoRecordsShowTheNoteAndNoLines) {
    FakeHistoryView view;
    HistoryRows rows;
    rows.note = "Records are off: the settings file says enabled=false in its [history] section.";
    // Passed without std::move, because rows.note is compared afterwards.
    HistoryController controller(view, rows);
    controller.Start();
    EXPECT_EQ(view.note, rows.note);
    EXPECT_TRUE(view.lines.empty());
    // With no records there are no days to offer, only the entry that filters nothing.
    EXPECT_EQ(view.days, (std::vector<std::string>{"All days"}));
}

TEST(HistoryWindow, TheExportSaysWhereItWrote) {
    // The proposal is the given folder with the fixed name history.csv added.
    EXPECT_EQ(ExportProposal("/home/op/Documents"), std::filesystem::path("/home/op/Documents/history.csv"));
    EXPECT_EQ(ExportDoneText(1, "/tmp/a.csv"), "Wrote 1 record to /tmp/a.csv.");
    // Control characters in a path are escaped before it goes into the message; only a count of 1
    // takes the singular "record".
    EXPECT_EQ(ExportDoneText(12, "/tmp/\x1b]0;x\x07.csv"), "Wrote 12 records to /tmp/\\x1B]0;x\\x07.csv.");
    EXPECT_EQ(ExportFailedText("/nope/a.csv"), "Cannot write /nope/a.csv.");
}

}  // namespace
}  // namespace tavrin
