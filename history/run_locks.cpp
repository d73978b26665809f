// SPDX-License-Identifier: MIT
#include "history/run_locks.h"

#include <system_error>

namespace tavrin::history {

std::filesystem::path LockFolder(const std::filesystem::path& historyFile) { return historyFile.string() + ".locks"; }

// The id becomes part of a file name, so only ASCII letters, digits and hyphens pass: "../x" gives
// an empty path. A UUID's 36 characters fit within the limit.
std::filesystem::path RunLockFile(const std::filesystem::path& historyFile, const std::string& id) {
    if (id.empty() || id.size() > 64) return {};
    for (const char c : id) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!plain) return {};
    }
    return LockFolder(historyFile) / ("run-" + id);
}

LockState RunLockState(const std::filesystem::path& historyFile, const std::string& id) {
    const std::filesystem::path lock = RunLockFile(historyFile, id);
    return lock.empty() ? LockState::Unknown : ProbeLock(lock);
}

bool AnyRunLockLeft(const std::filesystem::path& historyFile) {
    std::error_code ec;
    // The error_code forms do not throw: a folder that is missing or cannot be read ends the loop,
    // and the answer is false.
    for (std::filesystem::directory_iterator it(LockFolder(historyFile), ec), end; !ec && it != end; it.increment(ec)) {
        // The prefix leaves out other locks in the folder, such as "aside".
        if (it->path().filename().string().starts_with("run-") && ProbeLock(it->path()) == LockState::Free) return true;
    }
    return false;
}

}  // namespace tavrin::history
