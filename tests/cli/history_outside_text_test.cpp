// SPDX-License-Identifier: MIT
// What the records hold from outside (tags, stations, ports, paths) as the
// real tavrin-cli writes and shows them: no formula handed to a spreadsheet,
// nothing raw to a terminal, no free text beyond its bound, the bytes of
// text that is not UTF-8 kept in JSON, the device actually opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "history/history_store.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/run_cli.h"
#include "text/shown_text.h"

namespace tavrin {
namespace {

using json = nlohmann::ordered_json;
using std::chrono::seconds;
using testcli::CliProcess;
using testcli::RunCli;

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// The CSV's rows as maps from the header's names; the writer quotes no line
// breaks (they are escaped), so a record is a line.
std::vector<std::map<std::string, std::string>> csvRows(const std::string& text) {
    auto cells = [](const std::string& line) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (quoted && line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (line[i] == '"') {
                quoted = !quoted;
            } else if (line[i] == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += line[i];
            }
        }
        return fields;
    };
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> names = cells(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> values = cells(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < names.size() && c < values.size(); ++c) row[names[c]] = values[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(HistoryOutsideText, CsvHandsNoFormulaToASpreadsheetAndNothingRawToATerminal) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    struct Case {
        std::string tag, station;
        std::string csvTag, csvStation;
    };
    const Case cases[] = {
        {"=1+1", "@SUM(A1)", "'=1+1", "'@SUM(A1)"},
        {"-2\x1b]0;x\x07", "+st", "'-2\\x1B]0;x\\x07", "'+st"},
        {"\t=cmd", "\xe4\xba\xa7\xe7\xba\xbf 1", "'\\x09=cmd", "\xe4\xba\xa7\xe7\xba\xbf 1"},
        {"\r=cmd", "caf\xe9", "'\\x0D=cmd", "caf\\xE9"},
        {"SN-0042", "line-1", "SN-0042", "line-1"},
    };
    for (const Case& c : cases) {
        const auto run =
            RunCli({"test", "--port", "virtual", "--history", file, "--tag", c.tag, "--station", c.station});
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    }
    const auto csv = RunCli({"history", "--history", file, "--csv"});
    ASSERT_EQ(csv.exitCode, kExitOk) << csv.err;
    // Valid UTF-8, and no control byte but the CRLF that ends a record.
    EXPECT_TRUE(IsWellFormedUtf8(csv.out));
    for (std::size_t i = 0; i < csv.out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(csv.out[i]);
        if (c == '\r' && i + 1 < csv.out.size() && csv.out[i + 1] == '\n') {
            ++i;
            continue;
        }
        ASSERT_FALSE(c < 0x20 || c == 0x7F) << "raw byte " << int(c) << " at " << i;
    }
    const auto rows = csvRows(csv.out);
    ASSERT_EQ(rows.size(), std::size(cases));
    std::map<std::string, std::string> stationOfTag;
    for (const auto& row : rows) stationOfTag[row.at("tag")] = row.at("station");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csvTag);
        ASSERT_EQ(stationOfTag.count(c.csvTag), 1u) << csv.out;
        EXPECT_EQ(stationOfTag[c.csvTag], c.csvStation);
    }
    // Numbers stay numbers.
    EXPECT_EQ(rows[0].at("exit_code"), "0");
}

TEST(HistoryOutsideText, FreeTextAboveTheBoundIsRefusedBeforeAnythingRuns) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    struct Case {
        const char* option;
        std::size_t bytes;
        int exitCode;
    };
    // 131000: a pasted file, under the system's own bound for one argument.
    const Case cases[] = {
        {"--tag", 131000, kExitUsage},  {"--station", 131000, kExitUsage}, {"--tag", 257, kExitUsage},
        {"--station", 257, kExitUsage}, {"--tag", 256, kExitOk},           {"--station", 256, kExitOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " of " + std::to_string(c.bytes));
        const auto run = RunCli({"test", "--port", "virtual", "--history", file, c.option, std::string(c.bytes, 'x')});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.substr(0, 300);
        if (c.exitCode == kExitOk) continue;
        EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err.substr(0, 300);
        EXPECT_NE(run.err.find(std::to_string(c.bytes) + " bytes, more than the 256 a record keeps"), std::string::npos)
            << run.err.substr(0, 300);
        EXPECT_LT(run.err.size(), 1000u) << "the text itself must not be echoed";
    }
    // Only the two within the bound were run and kept.
    EXPECT_EQ(jsonLines(RunCli({"history", "--history", file, "--json"}).out).size(), 2u);
}

// A file written before the bound, with a 131 KB tag on every row: the
// table cuts the cell instead of padding every row to its width.
TEST(HistoryOutsideText, AnOldRecordWithALongTagIsShownCut) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    const std::string longTag(131072, 't');
    {
        std::string error;
        std::string warning;
        auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Write, error, warning);
        ASSERT_TRUE(store) << error;
        for (int i = 0; i < 20; ++i) {
            history::RunRecord record;
            record.id = "00000000-0000-4000-8000-0000000000" + std::to_string(10 + i);
            record.kind = "test";
            record.started_at = "2026-12-16T08:00:" + std::to_string(10 + i) + ".000";
            record.host = "bench";
            record.station = i == 0 ? std::string(5000, 's') : "line-1";
            record.port = "COM3";
            record.outcome = "complete";
            record.tag = longTag;
            ASSERT_TRUE(store->Insert(record, error)) << error;
        }
    }
    const auto table = RunCli({"history", "--history", file});
    ASSERT_EQ(table.exitCode, kExitOk) << table.err;
    EXPECT_LT(table.out.size(), 21u * 400u) << "rows padded to the long cell";
    EXPECT_NE(table.out.find(std::string(59, 't') + "\xe2\x80\xa6"), std::string::npos) << table.out.substr(0, 800);
    EXPECT_NE(table.out.find(std::string(59, 's') + "\xe2\x80\xa6"), std::string::npos);
    // JSON keeps every byte.
    const auto rows = jsonLines(RunCli({"history", "--history", file, "--json", "--limit", "1"}).out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["tag"], longTag);
}

// Text that is not UTF-8 prints as U+FFFD in JSON and keeps its bytes in
// `<field>_hex`; the record names the device the port name led to.
TEST(HistoryOutsideText, JsonKeepsTheBytesOfTextThatIsNotUtf8AndTheDeviceOpened) {
    const testcli::TempDir dir;
    const std::string file = dir.file("history.sqlite");
    const std::string image = dir.file("caf\xe9.zpr");
    testcli::WriteFile(image, testcli::PlainImage());
    const auto device = testcli::OpenVirtualDevice();
    ASSERT_TRUE(device);
    const std::string link = dir.file("tty\xff");
    std::filesystem::create_symlink(device->portPath(), link);
    const std::string opened = std::filesystem::canonical(device->portPath()).string();

    CliProcess download(
        {"download", "--port", link, "--history", file, "--tag", "\xff\xfe", "--station", "st\xe9", "--json", image});
    ASSERT_EQ(download.wait(seconds(120)), kExitOk) << download.err();
    const auto events = jsonLines(download.out());
    ASSERT_FALSE(events.empty());
    for (const json& event : events) EXPECT_EQ(event.value("port_hex", ""), HexBytes(link)) << event.dump();
    EXPECT_EQ(events[0].value("image_hex", ""), HexBytes(image));
    EXPECT_EQ(events[0].value("device_hex", ""), HexBytes(link));

    const std::string missing = "/dev/tavrin-no-such-\xff";
    const auto failed = RunCli({"download", "--port", missing, "--history", file, image});
    EXPECT_EQ(failed.exitCode, kExitOpenFailed);

    const auto rows = jsonLines(RunCli({"history", "--history", file, "--json"}).out);
    ASSERT_EQ(rows.size(), 2u);
    const json& done = rows[0]["outcome"] == "complete" ? rows[0] : rows[1];
    const json& refused = rows[0]["outcome"] == "complete" ? rows[1] : rows[0];
    EXPECT_EQ(done["tag"], "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(done["tag_hex"], "fffe");
    EXPECT_EQ(done["station_hex"], "7374e9");
    EXPECT_EQ(done["port_hex"], HexBytes(link));
    EXPECT_EQ(done["image_path_hex"], HexBytes(image));
    // The device opened, not the link given: valid UTF-8, so no hex beside it.
    EXPECT_EQ(done["device_path"], opened);
    EXPECT_FALSE(done.contains("device_path_hex"));
    EXPECT_FALSE(done.contains("host_hex"));
    EXPECT_EQ(refused["port_hex"], HexBytes(missing));
    EXPECT_EQ(refused["device_path_hex"], HexBytes(missing));
    // The system's reason names the port as given.
    EXPECT_TRUE(refused.contains("reason_hex")) << refused.dump();
}

}  // namespace
}  // namespace tavrin
