// SPDX-License-Identifier: MIT
#pragma once
// The records of a `download` or `test` command's runs, one per port: begun
// when the port's run starts, ended with how it ended. Writing them never
// holds the run (the keeper's thread does it) and never changes its outcome
// or exit code; a history that cannot be written gives one line on stderr.

#include <memory>
#include <string>
#include <vector>

#include "console/console_display.h"
#include "cli/history_options.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "history/run_log.h"
#include "image/image_loader.h"

namespace tavrin::cli {

class RunRecords {
public:
    // `kind`: "download" or "test". Warnings go to `display`'s error stream.
    RunRecords(const HistoryOptions& options, const char* kind, ConsoleDisplay& display);
    ~RunRecords();

    // A port's run starts; returns its number for end(). `load` and `plan`
    // are null for a test.
    std::size_t begin(const std::string& port, const std::string& portName, const std::string& image,
                      const ImageLoad* load, const DownloadPlan* plan);
    // How the port's run ended (or its start was refused), as the command
    // reports it.
    void end(std::size_t run, const RunEnd& end);
    // Before the display closes: waits a moment for the records to be written.
    void finish();

private:
    history::RunLog log_;
    struct Run {
        std::string id;
        std::optional<DownloadPlan> plan;
    };
    std::vector<Run> runs_;
};

}  // namespace tavrin::cli
