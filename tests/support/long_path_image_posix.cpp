// SPDX-License-Identifier: MIT
#include "support/long_path_image.h"

namespace tavrin::testing {

// Passes paths through unchanged, as POSIX has no extended form.
std::filesystem::path SystemPath(const std::string& path) { return path; }

char PathSeparator() { return '/'; }

}  // namespace tavrin::testing
