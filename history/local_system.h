// SPDX-License-Identifier: MIT
#pragma once
// What a record says about where it was made, and where the history and its
// settings live on this system.

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrin::history {

std::string HostName();
std::string UserName();
std::int64_t ProcessId();
// Whether a process with this id runs on this machine now.
bool ProcessAlive(std::int64_t pid);

// Linux: $XDG_DATA_HOME/tavrin (~/.local/share/tavrin when unset);
// Windows: %LOCALAPPDATA%\tavrin. Empty when no home is known.
std::filesystem::path DataFolder();
// The settings file the window shares: Linux $XDG_CONFIG_HOME/tavrin/tavrin.conf
// (~/.config when unset); Windows %APPDATA%\tavrin\tavrin.ini.
std::filesystem::path SettingsFile();

}  // namespace tavrin::history
