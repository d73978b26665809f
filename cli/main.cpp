// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "console/console_signals.h"
#include "engine/exit_codes.h"
#include "console/terminal.h"
#include "tavrin_version.h"

int main(int argc, char** argv) {
    // Before anything else: a signal from here on is a cancel, never a kill.
    tavrin::TakeStopSignals();
    tavrin::IgnoreBrokenPipes();
    tavrin::UseUtf8Console();
    CLI::App app{"tavrin-cli: write firmware images (.zpr) into devices over a serial line"};
    app.set_version_flag("--version", std::string("tavrin-cli ") + tavrin::kVersion);
    app.require_subcommand(1);
    // CLI11 reads /x as an option on Windows; here it is a path (/tmp/a.zpr).
    app.allow_windows_style_options(false);
    int exitCode = tavrin::kExitOk;
    tavrin::cli::AddInfoCommand(app, exitCode);
    tavrin::cli::AddPackCommand(app, exitCode);
    tavrin::cli::AddPortsCommand(app, exitCode);
    tavrin::cli::AddTestCommand(app, exitCode);
    tavrin::cli::AddDownloadCommand(app, exitCode);
    tavrin::cli::AddSimulateCommand(app, exitCode);
    tavrin::cli::AddHistoryCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        if (tavrin::StopSignalPending()) return tavrin::kExitCancelled;
        return code == 0 ? tavrin::kExitOk : tavrin::kExitUsage;
    }
    // A signal no command took (it came as the work ended) still tells.
    if (tavrin::StopSignalPending() && exitCode == tavrin::kExitOk) return tavrin::kExitCancelled;
    return exitCode;
}
