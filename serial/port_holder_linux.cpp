// SPDX-License-Identifier: MIT
#include "serial/port_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "serial/uucp_lock.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// A long list helps nobody: the first few name the culprit.
constexpr std::size_t kHoldersNamed = 4;

std::optional<pid_t> ProcessIdOf(const fs::path& entry) {
    const std::string name = entry.filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool HasDeviceOpen(const fs::path& processFolder, dev_t device) {
    std::error_code ec;
    for (fs::directory_iterator it(processFolder / "fd", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // stat follows the descriptor's link to the file it has open.
        if (::stat(it->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
    }
    return false;
}

// "process 1 (a), process 2 (b)", the first few of them and how many more.
std::string ProcessList(const std::vector<pid_t>& pids) {
    std::string text;
    for (std::size_t i = 0; i < pids.size() && i < kHoldersNamed; ++i) text += (i == 0 ? "" : ", ") + ProcessText(pids[i]);
    if (pids.size() > kHoldersNamed) text += " and " + std::to_string(pids.size() - kHoldersNamed) + " more";
    return text;
}

// The processes that hold an advisory lock (flock) on the device node at
// `devicePath`, as /proc/locks lists them.
std::vector<pid_t> ProcessesLockingDevice(const std::string& devicePath) {
    struct stat node {};
    if (::stat(devicePath.c_str(), &node) != 0) return {};
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF": the holder, then the
    // locked file as major:minor (hex) of its file system and its inode.
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long>(node.st_ino));
    std::vector<pid_t> holders;
    std::ifstream in("/proc/locks");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> file) || file != wanted || pid <= 0) continue;
        holders.push_back(static_cast<pid_t>(pid));
    }
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    return holders;
}

}  // namespace

std::string ProcessText(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    const std::string text = "process " + std::to_string(pid);
    return name.empty() ? text : text + " (" + name + ")";
}

std::vector<pid_t> ProcessesWithDeviceOpen(const std::string& devicePath) {
    struct stat target {};
    if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return {};
    std::vector<pid_t> holders;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> pid = ProcessIdOf(it->path());
        if (pid && HasDeviceOpen(it->path(), target.st_rdev)) holders.push_back(*pid);
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

std::string BusyHolderText(const std::string& devicePath, const fs::path& lockDirectory) {
    // The lock file first: it names the program that took the port on
    // purpose, where others may only have it open (a virtual device's own end).
    std::error_code ec;
    const fs::path device = fs::canonical(devicePath, ec);
    const fs::path lockFile = lockDirectory / LockFileName(ec ? devicePath : device.string());
    if (const std::optional<pid_t> owner = LiveLockOwner(lockFile)) {
        return "in use by " + ProcessText(*owner) + ", named by its lock file " + lockFile.string();
    }
    if (const std::vector<pid_t> locking = ProcessesLockingDevice(devicePath); !locking.empty()) {
        return "in use by " + ProcessList(locking) + ", which holds a lock on it";
    }
    if (const std::vector<pid_t> holders = ProcessesWithDeviceOpen(devicePath); !holders.empty()) {
        return "in use by " + ProcessList(holders) + ", which has it open";
    }
    return "held by a program this user cannot see (sudo fuser -v " + devicePath + " names it)";
}

}  // namespace tavrin
