// SPDX-License-Identifier: MIT
#pragma once
// One window of each kind per user and display: the name a running window
// is found under (a local socket's, a mutex's), the same for every start of
// that kind by that user on that display, and another for anything else.
// Safe as a file or object name: letters, digits, '-' and '_' only, short
// enough for a socket's path.

#include <string>
#include <string_view>

namespace tavrin {

enum class WindowKind { Main, Station };

std::string InstanceKey(WindowKind kind, std::string_view user, std::string_view display);

}  // namespace tavrin
