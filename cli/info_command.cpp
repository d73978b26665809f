// SPDX-License-Identifier: MIT
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "console/console_signals.h"
#include "engine/exit_codes.h"
#include "cli/info_report.h"
#include "cli/json_text.h"

namespace tavrin::cli {

// Registers the `info` subcommand, which loads and checks an image without opening a port, prints
// the result as text or indented JSON, and sets the exit code from the load status.
void AddInfoCommand(CLI::App& app, int& exitCode) {
    struct Options {
        std::string image;
        bool json = false;
    };
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<Options>();
    CLI::App* info = app.add_subcommand("info", "Check an image and show what a download of it would do");
    info->add_option("IMAGE", options->image, "Image file (.zpr)")->required();
    info->add_flag("--json", options->json, "One JSON object instead of text");
    info->callback([options, &exitCode] {
        EndOnStopSignals(kExitCancelled);  // nothing held that a cancel must close
        const ImageLoad load = LoadImage(options->image);
        if (options->json) {
            std::cout << JsonText(InfoJson(options->image, load), 2) << "\n";
        } else {
            std::cout << InfoText(options->image, load);
        }
        // A refused image still gets its full report on stdout; only the exit code tells a script
        // that it was refused.
        exitCode = load.status == LoadStatus::Loaded ? kExitOk : kExitImageRefused;
    });
}

}  // namespace tavrin::cli
