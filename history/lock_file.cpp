// SPDX-License-Identifier: MIT
#include "history/lock_file.h"

namespace tavrin::history {

std::unique_ptr<HeldLock> HeldLock::Lock(const std::filesystem::path& file, bool wait, std::string& error) {
    Native handle{};
    if (!OpenLocked(file, LockKind::Alone, wait, handle, error)) return nullptr;
    return std::unique_ptr<HeldLock>(new HeldLock(handle, file));
}

std::unique_ptr<HeldLock> HeldLock::Share(const std::filesystem::path& file, std::string& error) {
    Native handle{};
    if (!OpenLocked(file, LockKind::Shared, true, handle, error)) return nullptr;
    return std::unique_ptr<HeldLock>(new HeldLock(handle, file));
}

HeldLock::~HeldLock() { CloseLocked(handle_); }

void HeldLock::Remove() {
    // Removed while held: nobody takes a lock file on its way out for a live one.
    RemoveLockFile(file_);
}

}  // namespace tavrin::history
