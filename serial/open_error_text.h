// SPDX-License-Identifier: MIT
#pragma once
// Why a port could not be opened, in words that say what to do about it.

#include <filesystem>
#include <string>

#include "serial/uucp_lock.h"

namespace tavrin {

// "no such port" for an error that says nothing is there (ENOENT, ENODEV,
// ENXIO); else strerror(error), and for "Permission denied" the group that owns the port
// and how to join it: most users meet this on a new machine, where serial
// devices belong to a group (dialout on Debian) that a new account is not in.
// For "Device or resource busy", who holds the port (see BusyHolderText).
std::string OpenErrorText(const std::string& devicePath, int error,
                          const std::filesystem::path& lockDirectory = kLockDirectory);

}  // namespace tavrin
