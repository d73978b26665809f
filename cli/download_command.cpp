#include "cli/commands.h"

namespace tavrin::cli {

void AddDownloadCommand(CLI::App& app, int& exitCode) {
    (void)app;
    (void)exitCode;
}

}  // namespace tavrin::cli
