#pragma once
// Whether standard output is a terminal: progress lines are redrawn in place
// there, and printed one after another anywhere else.

namespace tavrin::cli {

bool StdoutIsTerminal();

}  // namespace tavrin::cli
