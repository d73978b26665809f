#include "cli/commands.h"

namespace tavrin::cli {

void AddSimulateCommand(CLI::App& app, int& exitCode) {
    (void)app;
    (void)exitCode;
}

}  // namespace tavrin::cli
