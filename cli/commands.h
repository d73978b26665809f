// SPDX-License-Identifier: MIT
#pragma once
// One file per subcommand. Each adds itself to the app and sets `exitCode`
// when it has run.

#include <CLI/CLI.hpp>

namespace tavrin::cli {

void AddInfoCommand(CLI::App& app, int& exitCode);
void AddPackCommand(CLI::App& app, int& exitCode);
void AddPortsCommand(CLI::App& app, int& exitCode);
void AddTestCommand(CLI::App& app, int& exitCode);
void AddDownloadCommand(CLI::App& app, int& exitCode);
void AddSimulateCommand(CLI::App& app, int& exitCode);
void AddHistoryCommand(CLI::App& app, int& exitCode);

}  // namespace tavrin::cli
