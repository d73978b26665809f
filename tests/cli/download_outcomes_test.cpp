// SPDX-License-Identifier: MIT
// What a download's end says, from the real tavrin-cli on the virtual device:
// a signal late in the run, after End or after "Download Complete!", and an
// image that changes or goes away under the download. The end says what
// happened, in the lines, the JSON and the record alike.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using std::chrono::seconds;
using testcli::CliProcess;
using testcli::RunCli;

// Waits until the run has printed `text` on stdout; false when it does not
// within `timeout`.
bool WaitForOutput(const CliProcess& cli, const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (cli.out().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

testcli::Event EndEvent(const CliProcess& cli) {
    const std::vector<testcli::Event> ends = testcli::OfKind(testcli::ParseEventLines(cli.out()), "end");
    EXPECT_EQ(ends.size(), 1u) << cli.out();
    return ends.empty() ? testcli::Event{} : ends.back();
}

// Holds the history file as another program writing it would: until it is
// released (or the command gives up waiting at its end), the run's end is
// still being written after "Download Complete!", which leaves time for a
// signal then.
class LockedHistory {
public:
    explicit LockedHistory(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockedHistory() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    LockedHistory(const LockedHistory&) = delete;
    LockedHistory& operator=(const LockedHistory&) = delete;

private:
    sqlite3* db_ = nullptr;
};

constexpr const char* kAfterEnd = "cancelled after the whole image and END were sent";
constexpr const char* kDeviceHasIt = "the device has the whole image; only the wait for its reset was cut short";

// Three downloads side by side, each stopped late: once "Download Complete!"
// is out (the records still being written), and in the wait after End, with
// line output and with JSON.
TEST(DownloadOutcomes, ALateSignalSaysWhatHappened) {
    const testimage::TempFile image(testcli::PlainImage());
    const testcli::TempDir dir;
    const std::string lockedFile = dir.file("locked.sqlite");
    const std::string historyFile = dir.file("history.sqlite");

    const auto completing = testcli::OpenVirtualDevice();
    const auto linesAfterEnd = testcli::OpenVirtualDevice();
    const auto jsonAfterEnd = testcli::OpenVirtualDevice();
    ASSERT_TRUE(completing && linesAfterEnd && jsonAfterEnd);
    CliProcess complete({"download", "--port", completing->portPath(), "--history", lockedFile, "--json", image.path()});
    CliProcess lines({"download", "--port", linesAfterEnd->portPath(), "--no-history", image.path()});
    CliProcess json({"download", "--port", jsonAfterEnd->portPath(), "--history", historyFile, "--json", image.path()});

    ASSERT_TRUE(WaitForOutput(lines, "Waitting for Reset...", seconds(90))) << lines.out() << lines.err();
    lines.signal(SIGINT);
    ASSERT_TRUE(WaitForOutput(json, "Waitting for Reset...", seconds(30))) << json.out() << json.err();
    json.signal(SIGTERM);
    // Locked only now, once the run's start is in the file: its end is the
    // write that waits.
    ASSERT_TRUE(WaitForOutput(complete, "Waitting for Reset...", seconds(30))) << complete.out() << complete.err();
    std::unique_ptr<LockedHistory> lock = std::make_unique<LockedHistory>(lockedFile);
    ASSERT_TRUE(WaitForOutput(complete, "Download Complete!", seconds(30))) << complete.out() << complete.err();
    complete.signal(SIGINT);

    // After "Download Complete!": complete, exit 0.
    EXPECT_EQ(complete.wait(seconds(30)), kExitOk) << complete.err();
    const testcli::Event completeEnd = EndEvent(complete);
    EXPECT_EQ(completeEnd["outcome"], "complete");
    EXPECT_EQ(completeEnd["exit_code"], 0);
    lock.reset();

    // After End: cancelled (exit 4), and said so, with the reason.
    EXPECT_EQ(lines.wait(seconds(10)), kExitCancelled) << lines.err();
    EXPECT_NE(lines.err().find(std::string(kAfterEnd) + "\n" + kDeviceHasIt + "\n"), std::string::npos)
        << lines.err();
    EXPECT_EQ(lines.out().find("Download Complete!"), std::string::npos) << lines.out();

    EXPECT_EQ(json.wait(seconds(10)), kExitCancelled) << json.err();
    const testcli::Event jsonEnd = EndEvent(json);
    EXPECT_EQ(jsonEnd["outcome"], "cancelled");
    EXPECT_EQ(jsonEnd["message"], kAfterEnd);
    EXPECT_EQ(jsonEnd["reason"], kDeviceHasIt);
    EXPECT_EQ(jsonEnd["exit_code"], kExitCancelled);

    // The record says the same.
    const auto listed = RunCli({"history", "--history", historyFile, "--json"});
    ASSERT_EQ(listed.exitCode, kExitOk) << listed.err;
    std::vector<nlohmann::json> rows;
    std::istringstream listedLines(listed.out);
    for (std::string line; std::getline(listedLines, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 1u) << listed.out;
    EXPECT_EQ(rows[0]["outcome"], "cancelled");
    EXPECT_EQ(rows[0]["message"], kAfterEnd);
    EXPECT_EQ(rows[0]["reason"], kDeviceHasIt);
}

// The product type in the header (which the identify packet carries again,
// 11 s into the download), changed in place.
void ChangeTheProduct(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(16);  // the product type's first byte
    file.put('X');
}

// An image that changes or goes away under the download ends it with
// "文件出错" and why, in the lines and in the JSON.
TEST(DownloadOutcomes, AFileErrorSaysWhy) {
    struct Case {
        const char* name;
        void (*fault)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"changed", ChangeTheProduct, "the image has changed since it was checked"},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); },
         "cannot open the image: No such file or directory (tried for 5 s)"},
    };
    struct Running {
        std::unique_ptr<testimage::TempFile> image;
        std::unique_ptr<device::VirtualDevice> device;
        std::unique_ptr<CliProcess> cli;
    };
    std::vector<Running> runs;
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        for (const bool json : {false, true}) {
            Running run{std::make_unique<testimage::TempFile>(testcli::PlainImage()), testcli::OpenVirtualDevice(), {}};
            ASSERT_TRUE(run.device);
            std::vector<std::string> args = {"download", "--port", run.device->portPath(), "--no-history",
                                             run.image->path()};
            if (json) args.push_back("--json");
            run.cli = std::make_unique<CliProcess>(args);
            runs.push_back(std::move(run));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i].device->waitForPackets(1, seconds(5))) << runs[i].cli->err();
        cases[i / 2].fault(runs[i].image->path());
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i / 2];
        const bool json = i % 2 == 1;
        SCOPED_TRACE(std::string(c.name) + (json ? ", JSON" : ", lines"));
        CliProcess& cli = *runs[i].cli;
        EXPECT_EQ(cli.wait(seconds(60)), kExitWriteFailed) << cli.err();
        if (json) {
            const testcli::Event end = EndEvent(cli);
            EXPECT_EQ(end["outcome"], "file_error");
            EXPECT_EQ(end["message"], "文件出错");
            EXPECT_EQ(end["reason"], c.reason);
        } else {
            EXPECT_NE(cli.err().find(std::string("文件出错\n") + c.reason + "\n"), std::string::npos) << cli.err();
        }
    }
}

}  // namespace
}  // namespace tavrin
