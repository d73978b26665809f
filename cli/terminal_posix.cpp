// SPDX-License-Identifier: MIT
#include "cli/terminal.h"

#include <unistd.h>

namespace tavrin::cli {

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void UseUtf8Console() {}

}  // namespace tavrin::cli
