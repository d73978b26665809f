// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.h"
#include "tavrin_version.h"

namespace tavrin {
namespace {

using testcli::RunCli;

// The version comes from the build's one place, also with a subcommand's
// options around it; the window's check is in tests/app.
TEST(VersionFlag, PrintsTheBuildsVersionAndExitsZero) {
    const std::string expected = std::string("tavrin-cli ") + kVersion + "\n";
    EXPECT_STREQ(kVersion, TAVRIN_PROJECT_VERSION);
    const auto run = RunCli({"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tavrin
