// SPDX-License-Identifier: MIT
// The files `simulate` writes: the --out files are made as `pack -o` makes an
// image, in a temporary file renamed over the name; the transcript, which a
// user may follow as it grows, is written under its own name but never
// through a symlink. A name that is something other than a regular file is
// refused and left as it is, with whatever it points to; any write that
// fails is a non-zero exit that says so.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/download_fixtures.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using testcli::CliProcess;
using testcli::ReadFile;
using testcli::TempDir;
using testcli::WriteFile;
namespace fs = std::filesystem;

const std::vector<std::uint8_t> kVictim = {'k', 'e', 'e', 'p'};

// Refused at once, before there is a device to send to: nothing is printed
// on stdout (where its port would be), and nothing is touched.
TEST(SimulateOutputs, RefusesATranscriptThatIsNoRegularFile) {
    struct Case {
        const char* name;
        // Makes the transcript's name in `dir` (where victim.bin and
        // expect.zpr exist) and returns it.
        std::function<std::string(const TempDir&)> make;
        const char* says;
        fs::file_type typeAfter;
    };
    const std::vector<Case> cases = {
        {"a symlink to another file",
         [](const TempDir& d) { fs::create_symlink(d.file("victim.bin"), d.file("t.jsonl")); return d.file("t.jsonl"); },
         "not a regular file", fs::file_type::symlink},
        {"a symlink to nowhere",
         [](const TempDir& d) { fs::create_symlink(d.file("missing"), d.file("t.jsonl")); return d.file("t.jsonl"); },
         "not a regular file", fs::file_type::symlink},
        {"a FIFO", [](const TempDir& d) { ::mkfifo(d.file("t.jsonl").c_str(), 0600); return d.file("t.jsonl"); },
         "not a regular file", fs::file_type::fifo},
        {"a directory", [](const TempDir& d) { fs::create_directory(d.file("t.jsonl")); return d.file("t.jsonl"); },
         "not a regular file", fs::file_type::directory},
        {"the expected image", [](const TempDir& d) { return d.file("expect.zpr"); }, "is the input",
         fs::file_type::regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        WriteFile(dir.file("victim.bin"), kVictim);
        const testimage::Bytes image = testcli::PlainImage();
        WriteFile(dir.file("expect.zpr"), image);
        const std::string transcript = c.make(dir);

        CliProcess run({"simulate", "--expect", dir.file("expect.zpr"), "--transcript", transcript});
        EXPECT_EQ(run.wait(10s), kExitUsage) << run.out() << run.err();
        EXPECT_EQ(run.out(), "");
        EXPECT_NE(run.err().find(c.says), std::string::npos) << run.err();
        EXPECT_EQ(fs::symlink_status(transcript).type(), c.typeAfter);
        EXPECT_EQ(ReadFile(dir.file("victim.bin")), kVictim);
        EXPECT_EQ(ReadFile(dir.file("expect.zpr")), image);
    }
}

// One whole download into `simulate`: --out finds a symlink planted under
// the name of the section it would write (refused, the file it points to
// untouched), and --transcript an older transcript (replaced, whole).
TEST(SimulateOutputs, APlantedSymlinkInTheOutputFolderIsRefusedAndAnOldTranscriptReplaced) {
    const TempDir dir;
    WriteFile(dir.file("victim.bin"), kVictim);
    WriteFile(dir.file("image.zpr"), testcli::PlainImage());
    WriteFile(dir.file("t.jsonl"), std::vector<std::uint8_t>(100000, 'x'));  // longer than the new one
    fs::create_directory(dir.file("got"));
    const std::string planted = dir.file("got/section-1-0x08010000.bin");
    fs::create_symlink(dir.file("victim.bin"), planted);

    CliProcess simulate({"simulate", "--out", dir.file("got"), "--transcript", dir.file("t.jsonl")});
    const auto port = simulate.firstLine(10s);
    ASSERT_TRUE(port.has_value()) << simulate.err();
    CliProcess download({"download", "--port", *port, dir.file("image.zpr")});
    EXPECT_EQ(download.wait(120s), kExitOk) << download.err();

    EXPECT_EQ(simulate.wait(10s), kExitUsage) << simulate.out() << simulate.err();
    EXPECT_NE(simulate.out().find("verdict: valid"), std::string::npos) << simulate.out();
    EXPECT_NE(simulate.err().find(planted + " exists and is not a regular file"), std::string::npos) << simulate.err();
    EXPECT_EQ(fs::symlink_status(planted).type(), fs::file_type::symlink);
    EXPECT_EQ(ReadFile(dir.file("victim.bin")), kVictim);

    const std::vector<std::uint8_t> bytes = ReadFile(dir.file("t.jsonl"));
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> kinds;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        const auto packet = nlohmann::json::parse(line);
        EXPECT_EQ(packet["verdict"], "ok");
        kinds.push_back(packet["kind"]);
    }
    // The whole session, and nothing of the old file after it.
    EXPECT_EQ(kinds, (std::vector<std::string>{"signature_and_product", "signature_block", "identify", "size", "start",
                                               "data_block", "end"}));
    for (const auto& entry : fs::directory_iterator(dir.file("got")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
}

}  // namespace
}  // namespace tavrin
