#include "cli/commands.h"

namespace tavrin::cli {

void AddPortsCommand(CLI::App& app, int& exitCode) {
    (void)app;
    (void)exitCode;
}

}  // namespace tavrin::cli
