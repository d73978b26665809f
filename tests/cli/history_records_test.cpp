// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/run_cli.h"
#include "text/shown_text.h"

namespace tavrin {
namespace {

using json = nlohmann::ordered_json;  // the fields in the order printed
using std::chrono::seconds;
using testcli::CliProcess;
using testcli::RunCli;

// A tag with what CSV must quote, and text a terminal must not take.
const std::string kTag = "SN-0042, \"rev B\"\nline 2";

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// RFC 4180, as a spreadsheet reads it back: quoted fields may hold commas,
// doubled quotes and line breaks; records end in CRLF.
std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            if (i + 1 < text.size()) records.emplace_back(1);
        } else {
            field += c;
        }
    }
    return records;
}

// One file, four runs the way a station has them: a download that completes
// (beside the others, as ports run at once), one cancelled by Ctrl-C, one
// whose port does not exist, and a test.
TEST(HistoryRecords, EachRunLeavesItsRowAndHistoryGivesThemBackAsJsonAndCsv) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    const testimage::TempFile image(testcli::PlainImage());

    CliProcess complete({"download", "--port", "virtual", "--history", file, "--tag", kTag, "--station", "line-1",
                         image.path()});
    {
        const auto device = testcli::OpenVirtualDevice();
        ASSERT_TRUE(device);
        CliProcess cancelled({"download", "--port", device->portPath(), "--history", file, image.path()});
        ASSERT_TRUE(device->waitForPackets(1, seconds(5))) << cancelled.err();
        cancelled.signal(SIGINT);
        EXPECT_EQ(cancelled.wait(seconds(5)), kExitCancelled) << cancelled.err();
    }
    const auto missing = RunCli({"download", "--port", "/dev/tavrin-no-such-port", "--history", file, image.path()});
    EXPECT_EQ(missing.exitCode, kExitOpenFailed) << missing.err;
    const auto test = RunCli({"test", "--port", "virtual", "--history", file, "--tag", "T1"});
    EXPECT_EQ(test.exitCode, kExitOk) << test.err;
    EXPECT_EQ(complete.wait(seconds(120)), kExitOk) << complete.err();
    for (const std::string& err : {complete.err(), missing.err, test.err}) {
        EXPECT_EQ(err.find("history"), std::string::npos) << err;
    }

    const auto listed = RunCli({"history", "--history", file, "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::map<std::string, json> byOutcome;
    std::string previousStart = "9";
    for (const json& row : jsonLines(listed.out)) {
        if (row["kind"] == "download") byOutcome[row["outcome"].get<std::string>()] = row;
        EXPECT_LE(row["started_at"].get<std::string>(), previousStart) << "not newest first";
        previousStart = row["started_at"].get<std::string>();
        EXPECT_EQ(row["front_end"], "cli");
        EXPECT_FALSE(row["ended_at"].is_null());
    }
    ASSERT_EQ(jsonLines(listed.out).size(), 4u) << listed.out;
    ASSERT_EQ(byOutcome.size(), 3u) << listed.out;
    const json& done = byOutcome["complete"];
    EXPECT_EQ(done["kind"], "download");
    EXPECT_EQ(done["tag"], kTag);
    EXPECT_EQ(done["station"], "line-1");
    EXPECT_EQ(done["message"], "Download Complete!");
    EXPECT_EQ(done["exit_code"], 0);
    EXPECT_EQ(done["sequence"], "plain");
    EXPECT_EQ(done["bytes_sent"], 700);
    EXPECT_EQ(done["bytes_total"], 700);
    EXPECT_EQ(done["product"], "PLAIN");
    EXPECT_EQ(done["image_path"], image.path());
    EXPECT_EQ(done["image_crc32"].get<std::string>().size(), 8u);
    EXPECT_EQ(byOutcome["cancelled"]["exit_code"], kExitCancelled);
    EXPECT_EQ(byOutcome["cancelled"]["bytes_sent"], 0);
    EXPECT_EQ(byOutcome["open_failed"]["message"], "Open CommPort Fail");
    EXPECT_NE(byOutcome["open_failed"]["reason"].get<std::string>().find("no such port"), std::string::npos);
    EXPECT_EQ(byOutcome["open_failed"]["port"], "/dev/tavrin-no-such-port");
    EXPECT_EQ(byOutcome["open_failed"]["exit_code"], kExitOpenFailed);
    EXPECT_EQ(byOutcome["open_failed"]["bytes_sent"], 0) << "a refused start sent nothing";
    EXPECT_EQ(byOutcome["complete"]["id"].get<std::string>().size(), 36u);
    // The test's row: its own kind, no image.
    const auto tests = jsonLines(RunCli({"history", "--history", file, "--json", "--tag", "T1"}).out);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0]["kind"], "test");
    EXPECT_EQ(tests[0]["message"], "Send Test Code !");
    EXPECT_EQ(tests[0]["bytes_sent"], 0) << "a test sends none of an image";
    EXPECT_TRUE(tests[0]["image_path"].is_null());

    // CSV: a header with the JSON's field names, the same values (text
    // escaped as the table shows it: the tag's line break as \x0A).
    const auto csv = RunCli({"history", "--history", file, "--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const auto records = csvRecords(csv.out);
    ASSERT_EQ(records.size(), 6u - 1u) << csv.out;  // header and four rows
    const auto rows = jsonLines(listed.out);
    ASSERT_EQ(records[0].size(), rows[0].size());
    for (std::size_t r = 1; r < records.size(); ++r) {
        std::size_t column = 0;
        for (const auto& [name, value] : rows[r - 1].items()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(records[0][column], name);
            const std::string expected =
                value.is_null() ? "" : value.is_string() ? ShownText(value.get<std::string>()) : value.dump();
            EXPECT_EQ(records[r][column], expected);
            ++column;
        }
    }

    // The table escapes the tag's line break; the filters and the counts.
    const auto table = RunCli({"history", "--history", file, "--outcome", "complete"});
    EXPECT_NE(table.out.find("SN-0042, \"rev B\"\\x0Aline 2"), std::string::npos) << table.out;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;  // the heading, the download, the test
    const auto stats = jsonLines(RunCli({"history", "--history", file, "--stats", "--json"}).out);
    int counted = 0;
    for (const json& row : stats) counted += row["count"].get<int>();
    EXPECT_EQ(counted, 4);
}

// A history that cannot be written costs one line on stderr, nothing more:
// the run reports its true outcome with its own exit code.
TEST(HistoryRecords, HistoryThatCannotBeWrittenGivesOneWarningAndTheRunItsOwnExitCode) {
    const testcli::TempDir dir;
    testcli::WriteFile(dir.file("a-file"), {'x'});
    const std::string unusable = dir.file("a-file") + "/history.sqlite";
    const testimage::TempFile image(testcli::PlainImage());
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"test", "--port", "virtual", "--history", unusable}, kExitOk},
        {{"download", "--port", "/dev/tavrin-no-such-port", "--history", unusable, image.path()}, kExitOpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::istringstream lines(run.err);
        int warnings = 0;
        for (std::string line; std::getline(lines, line);) warnings += line.find("history") != std::string::npos;
        EXPECT_EQ(warnings, 1) << run.err;
    }
    // --no-history: no file, no warning.
    const auto off = RunCli({"test", "--port", "virtual", "--no-history", "--history", dir.file("off.sqlite")});
    EXPECT_EQ(off.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("off.sqlite")));
    const auto none = RunCli({"history", "--history", dir.file("off.sqlite"), "--json"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

}  // namespace
}  // namespace tavrin
