// SPDX-License-Identifier: MIT
#include "console/terminal.h"

#include <unistd.h>

namespace tavrin {

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void UseUtf8Console() {}

}  // namespace tavrin
