// SPDX-License-Identifier: MIT
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "history/local_system.h"

namespace tavrin::history {
namespace {

// Asks the C library who and where this process is, and builds the data and settings paths from
// environment variables. Both paths go through xdgFolder, which turns to homeFolder only when its
// variable holds no absolute path. An unknown home comes out as an empty path, with no folder name
// added to it.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir;
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const std::filesystem::path home = homeFolder();
    return home.empty() ? home : home / fallback;
}

}  // namespace

std::string HostName() {
    char name[256] = {};
    // One byte less than the zeroed buffer is offered, so the name stays terminated even when it
    // is cut.
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string UserName() {
    if (const passwd* entry = getpwuid(geteuid())) return entry->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return "";
}

std::int64_t ProcessId() { return getpid(); }

bool ProcessAlive(std::int64_t pid) {
    // kill takes zero and negative ids as process groups, so they are turned away first.
    if (pid <= 0) return false;
    // EPERM: it runs, as another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::filesystem::path DataFolder() {
    const std::filesystem::path base = xdgFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? base : base / "tavrin";
}

std::filesystem::path SettingsFile() {
    const std::filesystem::path base = xdgFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "tavrin" / "tavrin.conf";
}

}  // namespace tavrin::history
