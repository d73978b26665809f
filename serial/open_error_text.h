#pragma once
// Why a port could not be opened, in words that say what to do about it.

#include <string>

namespace tavrin {

// strerror(error), and for "Permission denied" the group that owns the port
// and how to join it: most users meet this on a new machine, where serial
// devices belong to a group (dialout on Debian) that a new account is not in.
std::string OpenErrorText(const std::string& devicePath, int error);

}  // namespace tavrin
