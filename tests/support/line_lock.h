// SPDX-License-Identifier: MIT
#pragma once
// A line that does not take every setting: a pseudo-terminal whose line bits
// are locked (TIOCSLCKTRMIOS), as a USB adapter that cannot do odd parity
// keeps its own. Locking needs CAP_SYS_ADMIN; tests skip without it.

#include <cstdint>
#include <string>

namespace tavrin::test {

struct LockedBits {
    std::uint32_t inputFlags = 0;    // c_iflag bits that keep their value
    std::uint32_t outputFlags = 0;   // c_oflag
    std::uint32_t controlFlags = 0;  // c_cflag
};

// Locks `bits` of the tty behind `devicePath` at their current values, until
// UnlockLine or the pseudo-terminal goes. Returns "" or why it could not.
std::string LockLine(const std::string& devicePath, const LockedBits& bits);
void UnlockLine(const std::string& devicePath);

}  // namespace tavrin::test
