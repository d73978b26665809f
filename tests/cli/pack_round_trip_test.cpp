// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/exit_codes.h"
#include "support/image_builder.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using namespace testimage;
using testcli::RunCli;
namespace fs = std::filesystem;

// A file that cannot be opened reads as empty bytes rather than as an error, so a missing output
// shows up as a failed comparison in the caller.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A folder of part files for one test, removed afterwards.
class PackFolder : public ::testing::Test {
protected:
    // The folder takes the running test's name, so the tests here do not share one. Clearing it
    // first removes what an aborted run left, which would otherwise upset the count from
    // filesIn().
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("tavrin-pack-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before the caller hands the path to a command.
    std::string part(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Counts direct entries of any kind, so a stray temporary file beside the output is counted
    // too.
    std::size_t filesIn() const { return std::size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

    fs::path dir_;
};

TEST_F(PackFolder, PackedImageIsTheDocumentedLayoutAndInfoReadsItBack) {
    // The sizes cover the block edges: 1500 needs a second, partly filled boot block, 2048 fills
    // two blocks of 1024 exactly, and then come an empty section and a 3-byte one.
    const Bytes boot = Filled(1500, 5), first = Filled(2048, 9), empty, last = Filled(3, 1);
    // The addresses are spelled three ways on purpose: 0x hex, plain decimal and 0X hex.
    const auto run = RunCli({"pack", "-o", path("out.zpr"), "--product", "K2 PANEL", "--boot", part("boot.bin", boot),
                             "--section", "0x08010000:" + part("first.bin", first), "--section",
                             "16:" + part("empty.bin", empty), "--section", "0X20:" + part("last.bin", last)});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;

    const Bytes expected = BuildImage({"K2 PANEL", boot, {{0x08010000, first}, {16, empty}, {0x20, last}}});
    EXPECT_EQ(readFile(path("out.zpr")), expected);

    const auto info = RunCli({"info", "--json", path("out.zpr")});
    ASSERT_EQ(info.exitCode, kExitOk) << info.out;
    const auto j = nlohmann::json::parse(info.out);
    EXPECT_EQ(j["status"], "loaded");
    EXPECT_EQ(j["product"], "K2 PANEL");
    EXPECT_EQ(j["family_match"], true);
    EXPECT_EQ(j["has_boot"], true);
    EXPECT_EQ(j["sequence"], "boot");
    // The payload is all that follows the 32-byte header. With the last section ending at 3647
    // that is 3615 bytes, and the download total, which leaves out the 1500 boot bytes, is 2115.
    EXPECT_EQ(j["payload_length"], expected.size() - 32);
    EXPECT_EQ(j["stored_crc"], j["computed_crc"]);
    EXPECT_EQ(j["download_total"], expected.size() - 32 - 1500);
    EXPECT_EQ(j["block_count"], 4) << "2 full blocks, a zero block for the empty section, 1 for the last";
    EXPECT_EQ(j["section_count"], 4);
    // Boot comes first, marked by address 0xFFFFFFFF. Data starts at 32 + 4 * 16 = 96, then 96 +
    // 1500 = 1596 and 1596 + 2048 = 3644. The empty section takes no room, so the last one has the
    // same offset.
    const std::vector<std::vector<std::uint64_t>> sections = {
        {0, 96, 0xFFFFFFFF, 1500}, {1, 1596, 0x08010000, 2048}, {2, 3644, 16, 0}, {3, 3644, 32, 3}};
    // Must stop the test on a mismatch: j is const, and indexing a const JSON array past its end
    // is undefined.
    ASSERT_EQ(j["sections"].size(), sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& s = j["sections"][i];
        EXPECT_EQ((std::vector<std::uint64_t>{s["index"], s["file_offset"], s["address"], s["length"]}), sections[i]);
    }
    EXPECT_GT(j["estimated_seconds"].get<double>(), 48.0);

    const auto text = RunCli({"info", path("out.zpr")});
    EXPECT_EQ(text.exitCode, kExitOk);
    for (const char* shown : {"K2 PANEL", "boot", "0x08010000", "4 data blocks", "2 boot blocks", "estimated"})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << " missing from\n" << text.out;
}

TEST_F(PackFolder, RefusesAndLeavesTheOutputAlone) {
    const std::string data = part("data.bin", Filled(10));
    // The old content is a marker: any write to the output, even by a refused run, changes it.
    const std::string out = part("out.zpr", Bytes{'o', 'l', 'd'});
    std::vector<std::string> fourteen;
    for (int i = 0; i < 14; ++i) fourteen.insert(fourteen.end(), {"--section", std::to_string(i) + ":" + data});

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* errorPart;
    };
    // Each case breaks one rule, and errorPart shows that the refusal was for that rule.
    // 4294967296 is 2^32, one past the largest 32-bit address.
    std::vector<Case> cases = {
        {"product over 16 bytes", {"--product", "0123456789ABCDEFG", "--section", "1:" + data}, "16"},
        {"address not a number", {"--product", "P", "--section", "0xZZ:" + data}, "ADDRESS:FILE"},
        {"address over 32 bits", {"--product", "P", "--section", "4294967296:" + data}, "ADDRESS:FILE"},
        {"no colon", {"--product", "P", "--section", data}, "ADDRESS:FILE"},
        {"boot marker as an address", {"--product", "P", "--section", "0xFFFFFFFF:" + data}, "--boot"},
        {"missing section file", {"--product", "P", "--section", "1:" + path("nothing.bin")}, "nothing.bin"},
        {"missing boot file", {"--product", "P", "--boot", path("noboot.bin"), "--section", "1:" + data}, "noboot.bin"},
        {"no section", {"--product", "P"}, "section"},
        {"fifteen entries", {"--product", "P", "--boot", data}, "14"},
    };
    // Relies on the fifteen-entries case being last: its boot file plus these 14 sections make 15.
    cases.back().args.insert(cases.back().args.end(), fourteen.begin(), fourteen.end());
    for (auto& c : cases) {
        c.args.insert(c.args.begin(), {"pack", "-o", out});
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, kExitUsage) << c.name;
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(readFile(out), (Bytes{'o', 'l', 'd'})) << c.name;
        // The two are data.bin and out.zpr; the files named as missing are never created.
        EXPECT_EQ(filesIn(), 2u) << c.name << ": a temporary file was left behind";
    }

    // The accepted side of both limits. It replaces the marker in the output, so it has to run
    // after the loop.
    std::vector<std::string> limits = {"pack", "-o", out, "--product", "0123456789ABCDEF"};
    limits.insert(limits.end(), fourteen.begin(), fourteen.end());
    const auto atLimits = RunCli(limits);
    EXPECT_EQ(atLimits.exitCode, kExitOk) << "14 entries and 16 product bytes fit: " << atLimits.err;

    const auto unwritable = RunCli({"pack", "-o", path("no/such/dir/out.zpr"), "--product", "P", "--section", "1:" + data});
    EXPECT_EQ(unwritable.exitCode, kExitUsage);
}

}  // namespace
}  // namespace tavrin
