// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/exit_codes.h"
#include "support/cli_process.h"
#include "support/run_cli.h"

namespace tavrin {
namespace {

using testcli::ReadFile;
using testcli::RunCli;
using testcli::TempDir;
using testcli::WriteFile;
namespace fs = std::filesystem;

// The image is renamed into place, so whatever `-o` names is replaced: as
// root `-o /dev/null` would replace the device. An existing output that is
// not a regular file of its own is refused, and it and every input stay as
// they were. A FIFO stands in for a device node.
TEST(PackOutput, RefusesWhatItMustNotReplace) {
    const std::vector<std::uint8_t> sectionBytes = {1, 2, 3, 4, 5}, bootBytes = {9, 8, 7}, otherBytes = {'o', 't', 'h'};
    struct Case {
        const char* name;
        // Makes the output in `dir` (where section.bin, boot.bin, other.bin
        // and link.bin, a symlink to section.bin, exist) and returns its path.
        std::function<std::string(const TempDir&)> makeOutput;
        const char* says;
        fs::file_type typeAfter;
        const char* section = "section.bin";  // as --section names it
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const TempDir& d) { ::mkfifo(d.file("out").c_str(), 0600); return d.file("out"); },
         "not a regular file", fs::file_type::fifo},
        {"a symlink to another file",
         [](const TempDir& d) { fs::create_symlink(d.file("other.bin"), d.file("out")); return d.file("out"); },
         "not a regular file", fs::file_type::symlink},
        {"a symlink to nowhere",
         [](const TempDir& d) { fs::create_symlink(d.file("missing"), d.file("out")); return d.file("out"); },
         "not a regular file", fs::file_type::symlink},
        {"the section file", [](const TempDir& d) { return d.file("section.bin"); }, "is the input", fs::file_type::regular},
        {"the boot file", [](const TempDir& d) { return d.file("boot.bin"); }, "is the input", fs::file_type::regular},
        {"a hard link of the section file",
         [](const TempDir& d) { fs::create_hard_link(d.file("section.bin"), d.file("out")); return d.file("out"); },
         "is the input", fs::file_type::regular},
        {"the section file, named through a symlink", [](const TempDir& d) { return d.file("section.bin"); },
         "is the input", fs::file_type::regular, "link.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        WriteFile(dir.file("section.bin"), sectionBytes);
        WriteFile(dir.file("boot.bin"), bootBytes);
        WriteFile(dir.file("other.bin"), otherBytes);
        fs::create_symlink(dir.file("section.bin"), dir.file("link.bin"));
        const std::string out = c.makeOutput(dir);

        const auto run = RunCli({"pack", "-o", out, "--product", "P", "--boot", dir.file("boot.bin"), "--section",
                                 "0x100:" + dir.file(c.section)});
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(fs::symlink_status(out).type(), c.typeAfter);
        EXPECT_EQ(ReadFile(dir.file("section.bin")), sectionBytes);
        EXPECT_EQ(ReadFile(dir.file("boot.bin")), bootBytes);
        EXPECT_EQ(ReadFile(dir.file("other.bin")), otherBytes);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << entry.path();
    }
}

}  // namespace
}  // namespace tavrin
