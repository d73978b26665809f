// SPDX-License-Identifier: MIT
#pragma once
// Who holds a port that refused to open, so that the message can name the
// program to close instead of a bare "busy".

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin {

// "process 1234 (picocom)"; "process 1234" when its name cannot be read.
std::string ProcessText(pid_t pid);

// The processes that have the device behind `devicePath` open, the caller's
// own included, in the order of their ids. Processes whose descriptors this
// user may not read (another user's, without root) are not seen.
std::vector<pid_t> ProcessesWithDeviceOpen(const std::string& devicePath);

// Why a port is busy, after "Device or resource busy": the live process its
// lock file in `lockDirectory` names, else the processes that hold an advisory
// lock on it, else those that have it open, else where to look.
std::string BusyHolderText(const std::string& devicePath, const std::filesystem::path& lockDirectory);

}  // namespace tavrin
