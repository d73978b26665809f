// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "history/move_aside.h"

namespace tavrin::history {

MoveResult MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::Moved;
    if (errno == EEXIST) return MoveResult::NameTaken;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the flag: a second name that cannot replace
        // one, then the first name goes.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return MoveResult::Moved;
        }
        if (errno == EEXIST) return MoveResult::NameTaken;
    }
    error = std::strerror(errno);
    return MoveResult::Failed;
}

}  // namespace tavrin::history
