// SPDX-License-Identifier: MIT
#pragma once
// Runs the built tavrin-cli as a user would and captures what it says.

#include <string>
#include <vector>

namespace tavrin::testcli {

struct CliRun {
    int exitCode = -1;  // -1 when it could not be started or did not exit normally
    std::string out;
    std::string err;
};

// `args` follow the program name, e.g. {"info", "--json", path}.
CliRun RunCli(const std::vector<std::string>& args);

// Path of the tavrin-cli under test.
const char* CliPath();

}  // namespace tavrin::testcli
