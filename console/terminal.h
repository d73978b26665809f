// SPDX-License-Identifier: MIT
#pragma once
// The terminal the command line writes to.

namespace tavrin {

// Whether standard output is a terminal that takes the escape sequences the
// progress lines are redrawn with in place; elsewhere they are printed one
// after another. On Windows that is a console with its virtual-terminal
// processing on (turned on here where the console allows it).
bool StdoutIsTerminal();

// Makes the console show the program's UTF-8 text (the status texts are
// partly Chinese) until the program ends. Windows consoles start in a legacy
// code page; elsewhere there is nothing to do.
void UseUtf8Console();

}  // namespace tavrin
