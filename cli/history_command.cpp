// SPDX-License-Identifier: MIT
#include <algorithm>
#include <iostream>
#include <regex>

#include "cli/cli_exit_codes.h"
#include "cli/commands.h"
#include "console/console_signals.h"
#include "engine/exit_codes.h"
#include "cli/history_options.h"
#include "cli/history_report.h"
#include "history/forward_pending.h"
#include "history/history_store.h"
#include "history/record_csv.h"
#include "history/record_forwarder.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// Implements the `history` subcommand, from its flags to its exit code. AddHistoryCommand has
// CLI11 fill one shared options object, and the parse callback passes a copy to runHistory. That
// picks the history file and then goes one of two ways: forward() sends records to the PostgreSQL
// server, or the file is opened read-only and queried for records or counts. Query results are
// collected first and printed only after the store is closed, as a table, JSON lines or CSV.
// Results go to stdout and diagnostics to stderr, so piped output stays parseable.
struct HistoryCommandOptions {
    HistoryOptions where;
    history::RecordFilter filter;
    // 0 stands for "not given": --limit takes positive numbers only, so a user cannot enter it,
    // and runHistory then leaves the filter's own default in place.
    std::size_t limit = 0;
    bool json = false;
    bool csv = false;
    bool stats = false;
    bool forward = false;
    bool retryRefused = false;
};

// A date or a UTC time as the records write them, cut anywhere after the
// day: 2026-12-16, 2026-12-16T08, 2026-12-16 08:30, 2026-12-16T08:30:00.5Z.
std::string dateValidator(std::string& text) {
    // The optional groups nest, so minutes need an hour and seconds need minutes, and a Z is
    // accepted only after a time. Being static, the pattern is compiled once for both --since and
    // --until.
    static const std::regex date(R"(\d{4}-\d{2}-\d{2}([T ]\d{2}(:\d{2}(:\d{2}(\.\d{1,3})?)?)?Z?)?)");
    if (!std::regex_match(text, date)) return "a date (YYYY-MM-DD) or a UTC time (YYYY-MM-DDTHH:MM:SS)";
    // The accepted text is rewritten in place to one spelling: "2026-12-16 08:30Z" becomes
    // "2026-12-16T08:30". A bare date passes through unchanged.
    std::replace(text.begin(), text.end(), ' ', 'T');
    if (text.back() == 'Z') text.pop_back();
    // CLI11 reads an empty result as acceptance and a non-empty one as the error to show.
    return "";
}

// Sends pending records and turns the outcome into an exit code. The server setting and platform
// support are checked before the store is opened, so a call that cannot forward leaves the history
// file alone.
int forward(const HistoryChoice& choice, bool retryRefused) {
    if (choice.db.empty()) {
        std::cerr << "tavrin-cli: no server to forward to: give --history-db, TAVRIN_HISTORY_DB or the settings' [history] db\n";
        return kExitUsage;
    }
    if (!history::ForwardingSupported()) {
        std::cerr << "tavrin-cli: forwarding records to PostgreSQL is Linux-only for now\n";
        return kExitHistoryUnavailable;
    }
    std::string error;
    std::string warning;
    // A warning can come with a usable store, so it is printed whether or not the open succeeded;
    // only a null store ends the command.
    auto store = history::HistoryStore::Open(choice.file, history::HistoryStore::Mode::Write, error, warning);
    if (!warning.empty()) std::cerr << "tavrin-cli: " << ShownText(warning) << '\n';
    if (!store) {
        std::cerr << "tavrin-cli: " << ShownText(choice.file.string()) << ": " << ShownText(error) << '\n';
        return kExitHistoryUnavailable;
    }
    const history::ForwardSummary summary = history::ForwardPending(*store, choice.db, nullptr, retryRefused);
    // Messages name the server by this display form; the raw connection string goes only to
    // ForwardPending.
    const std::string server = ShownText(history::ShownConnection(choice.db));
    std::cout << summary.sent << (summary.sent == 1 ? " record" : " records") << " sent to " << server << '\n';
    if (!summary.notice.empty()) std::cerr << "tavrin-cli: the server " << server << " says: " << summary.notice << '\n';
    // Refused records and a forwarding error are separate results, and one run can report both
    // after the count of records sent.
    if (summary.refused) {
        std::cerr << "tavrin-cli: " << summary.refused << (summary.refused == 1 ? " record" : " records")
                  << " refused by " << server << " and kept aside: " << ShownText(summary.refusedReason)
                  << " (`tavrin-cli history` shows them; --retry-refused sends them again)\n";
    }
    if (!summary.error.empty()) {
        std::cerr << "tavrin-cli: not every record went to " << server << ": " << ShownText(summary.error)
                  << " (they stay in the file for the next try)\n";
    }
    // A partial success is still a failure to the caller: 5 records sent and 1 refused, with no
    // error, returns kExitHistoryUnavailable.
    return summary.error.empty() && !summary.refused ? kExitOk : kExitHistoryUnavailable;
}

// Takes the options by value because it writes the limit into the filter; the parsed options stay
// as they were.
int runHistory(HistoryCommandOptions o) {
    EndOnStopSignals(kExitCancelled);  // it holds nothing a cancel must close
    const HistoryChoice choice = ChooseHistory(o.where);
    if (choice.file.empty()) {
        std::cerr << "tavrin-cli: no home folder, and no --history file\n";
        return kExitUsage;
    }
    // Forwarding returns before the query part, so the filter, --limit, --stats and output format
    // flags have no effect on it.
    if (o.forward) return forward(choice, o.retryRefused);
    if (o.limit) o.filter.limit = o.limit;
    std::vector<history::RunRecord> records;
    std::vector<history::StatsRow> stats;
    // The error_code overload returns false on failure where the other one would throw.
    std::error_code ec;
    // No file yet: no records, and none made by looking.
    if (std::filesystem::exists(choice.file, ec)) {
        std::string error;
        std::string warning;
        auto store = history::HistoryStore::Open(choice.file, history::HistoryStore::Mode::Read, error, warning);
        if (!warning.empty()) std::cerr << "tavrin-cli: " << ShownText(warning) << '\n';
        if (store) {
            if (o.stats) {
                stats = store->Stats(o.filter, error);
            } else {
                records = store->Find(o.filter, error);
            }
        }
        // One check serves both a failed open and a failed query, since both report through the
        // same string. It comes before any output, so a failure never prints an empty table.
        if (!error.empty()) {
            std::cerr << "tavrin-cli: " << ShownText(choice.file.string()) << ": " << ShownText(error) << '\n';
            return kExitHistoryUnavailable;
        }
    }
    // With nothing found, the stats and records tables still print their header row, while JSON
    // prints no lines at all.
    if (o.stats) {
        if (o.csv) {
            std::cout << StatsCsv(stats);
        } else if (o.json) {
            for (const auto& row : stats) std::cout << StatsJsonLine(row) << '\n';
        } else {
            std::cout << StatsTable(stats);
        }
    } else if (o.csv) {
        std::cout << history::RecordsCsv(records);
    } else if (o.json) {
        for (const auto& record : records) std::cout << RecordJsonLine(record) << '\n';
    } else {
        std::cout << RecordsTable(records);
    }
    // Buffered output may fail only when it is really written, to a full disk for instance.
    // Flushing first lets the stream state tested next include that failure.
    std::cout.flush();
    return std::cout ? kExitOk : kExitUsage;
}

}  // namespace

// The callback runs during parsing, after this function has returned. Its shared_ptr copy keeps
// the options alive until then, while exitCode is held by reference and must outlive the app's
// parse.
void AddHistoryCommand(CLI::App& app, int& exitCode) {
    auto o = std::make_shared<HistoryCommandOptions>();
    CLI::App* cmd = app.add_subcommand("history", "Show the station's records of downloads and tests, newest first");
    // Registered with transform rather than check, because dateValidator changes the text and
    // check would discard the change.
    cmd->add_option("--since", o->filter.since, "Runs started on or after this UTC date or time (YYYY-MM-DD[THH:MM:SS])")
        ->transform(CLI::Validator(dateValidator, "DATE"));
    cmd->add_option("--until", o->filter.until, "Runs started up to this UTC date (the whole day) or time")
        ->transform(CLI::Validator(dateValidator, "DATE"));
    cmd->add_option("--port", o->filter.port, "Runs on this port, as it was named");
    cmd->add_option("--outcome", o->filter.outcome, "Runs that ended so")
        ->check(CLI::IsMember({"running", "complete", "cancelled", "open_failed", "write_failed", "file_error",
                               "thread_failed", "interrupted"}));
    cmd->add_option("--tag", o->filter.tag, "Runs given this --tag");
    cmd->add_option("--limit", o->limit, "At most N records (the newest)")->check(CLI::PositiveNumber);
    auto* json = cmd->add_flag("--json", o->json, "One JSON object per line");
    auto* csv = cmd->add_flag("--csv", o->csv, "CSV (RFC 4180) with a header row");
    json->excludes(csv);
    cmd->add_flag("--stats", o->stats, "Counts per day, port and outcome instead of the records");
    auto* forwardFlag = cmd->add_flag("--forward", o->forward,
                                      "Send the records the shared PostgreSQL server does not have yet (Linux only)");
    cmd->add_flag("--retry-refused", o->retryRefused,
                  "With --forward: send again the records the server refused before (kept aside until then)")
        ->needs(forwardFlag);
    // Only the file and server options are shared here. AddRunHistoryOptions would also register
    // --tag, which this command already defines as a filter, and CLI11 throws on a duplicate
    // option name.
    AddHistoryFileOptions(*cmd, o->where);
    cmd->footer(
        "Exit codes: 0 done; 1 bad arguments or no server given to --forward; 7 the history file cannot be read, "
        "or the server did not take every record (they stay in the file; those it refused are kept aside).");
    cmd->callback([o, &exitCode] { exitCode = runHistory(*o); });
}

}  // namespace tavrin::cli
