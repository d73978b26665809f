// SPDX-License-Identifier: MIT
#include "support/run_cli.h"

#include <chrono>

#include "support/cli_process.h"

namespace tavrin::testcli {

const char* CliPath() { return TAVRIN_CLI_PATH; }

CliRun RunCli(const std::vector<std::string>& args) {
    CliProcess process(args);
    CliRun run;
    // Generous: the slowest command under test is a refused download, which
    // ends before anything is sent.
    run.exitCode = process.wait(std::chrono::minutes(5)).value_or(-1);
    run.out = process.out();
    run.err = process.err();
    return run;
}

}  // namespace tavrin::testcli
