// SPDX-License-Identifier: MIT
// Options go before, after or around the IMAGE (and each other) in any
// order, as the synopsis shows them: every order runs the same command.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"
#include "support/json_events.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using testcli::RunCli;

// A port that cannot be opened: the download ends at once with exit 3, and
// only once IMAGE has been read and checked.
constexpr const char* kNoPort = "/dev/tavrin-no-such-port";
// A second port that cannot be opened, for the order that gives --port twice. Either one ends in
// the same exit code, so that order shows the repeat is accepted, not which port is taken.
constexpr const char* kNoPort2 = "/dev/tavrin-no-such-port-2";

TEST(ArgumentOrder, DownloadTakesItsOptionsAroundTheImage) {
    const testimage::TempFile image(testcli::PlainImage());
    const std::string I = image.path();
    // Besides plain reorderings, the list has a repeated --port, flags on both sides of the image,
    // and the joined "--port=" form.
    const std::vector<std::vector<std::string>> orders = {
        {"--port", kNoPort, I, "--json"},
        {I, "--port", kNoPort, "--json"},
        {"--json", I, "--port", kNoPort},
        {"--port", kNoPort, "--json", I},
        {"--json", "--port", kNoPort, I},
        {"--port", kNoPort, I, "--port", kNoPort2, "--json"},
        {"--port", kNoPort, "--no-history", I, "--allow-console", "--json"},
        {"--port=" + std::string(kNoPort), I, "--json"},
    };
    for (const auto& order : orders) {
        // Every order gets --no-history up front, so the order that lists it too also checks that
        // a flag may be given twice.
        std::vector<std::string> args = {"download", "--no-history"};
        args.insert(args.end(), order.begin(), order.end());
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitCode, kExitOpenFailed) << run.err;
        const std::vector<testcli::Event> ends = testcli::OfKind(testcli::ParseEventLines(run.out), "end");
        // Without this the loop below would pass on output that has no end event at all.
        ASSERT_FALSE(ends.empty()) << run.out << run.err;
        for (const auto& end : ends) EXPECT_EQ(end["outcome"], "open_failed");
        const std::vector<testcli::Event> starts = testcli::OfKind(testcli::ParseEventLines(run.out), "start");
        // A start event is not demanded, but one that appears must name the image, which shows
        // that no option took the path as its value.
        for (const auto& start : starts) EXPECT_EQ(start["image"], I);
    }
}

// The two test commands are meant to fail at the port: reaching kExitOpenFailed shows that their
// arguments were accepted. The info and pack commands need no port and must succeed.
TEST(ArgumentOrder, InfoTestAndPackTakeTheirsInAnyOrder) {
    const testimage::TempFile image(testcli::PlainImage());
    const testcli::TempDir dir;
    const std::string section = dir.file("section.bin");
    testcli::WriteFile(section, std::vector<std::uint8_t>(100, 0x5A));
    const std::string sectionArg = "0x08010000:" + section;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Each pack order writes a file of its own, so the check at the end can tell which order
    // produced nothing.
    const std::vector<Case> cases = {
        {{"info", image.path(), "--json"}, kExitOk},
        {{"info", "--json", image.path()}, kExitOk},
        {{"test", "--port", kNoPort, "--no-history"}, kExitOpenFailed},
        {{"test", "--no-history", "--port", kNoPort}, kExitOpenFailed},
        {{"pack", "-o", dir.file("a.zpr"), "--product", "P", "--section", sectionArg}, kExitOk},
        {{"pack", "--section", sectionArg, "--product", "P", "-o", dir.file("b.zpr")}, kExitOk},
        {{"pack", "--product", "P", "--section", sectionArg, "-o", dir.file("c.zpr")}, kExitOk},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Checked apart from the exit code, so that a complaint about a required argument fails
        // the case under any code.
        EXPECT_EQ(run.err.find("required"), std::string::npos) << run.err;
    }
    // Exit code 0 alone would not prove that pack put its output where -o said, wherever -o stood.
    for (const char* name : {"a.zpr", "b.zpr", "c.zpr"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(name))) << name;
    }
}

}  // namespace
}  // namespace tavrin
