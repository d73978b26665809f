// SPDX-License-Identifier: MIT
#pragma once
// A Windows error code (GetLastError) in the system's words, on one line.
// Windows only.

#include <string>

namespace tavrin::history {

std::string WindowsErrorText(unsigned long code);

}  // namespace tavrin::history
