// SPDX-License-Identifier: MIT
#include "support/long_path_image.h"

#include "text/windows_path.h"

namespace tavrin::testing {

// Sends paths through WindowsFilePath before std::filesystem gets them, and joins folders with
// backslashes.
std::filesystem::path SystemPath(const std::string& path) { return WindowsFilePath(path); }

char PathSeparator() { return '\\'; }

}  // namespace tavrin::testing
