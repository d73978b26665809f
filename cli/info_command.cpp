#include "cli/commands.h"

namespace tavrin::cli {

void AddInfoCommand(CLI::App& app, int& exitCode) {
    (void)app;
    (void)exitCode;
}

}  // namespace tavrin::cli
