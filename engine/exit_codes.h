// SPDX-License-Identifier: MIT
#pragma once
// Exit codes of tavrin-cli that a run's end (and so a record) can carry, and
// the code each way a run can end maps to; the manual page documents them.
// The engine gives every end its code, so the command line, its JSON and the
// records all say the same. Codes only a command gives are in cli/.

namespace tavrin {

inline constexpr int kExitOk = 0;            // done; every download complete
inline constexpr int kExitUsage = 1;         // bad arguments, or an output that cannot be written
inline constexpr int kExitImageRefused = 2;  // the image failed its checks
inline constexpr int kExitOpenFailed = 3;    // "Open CommPort Fail": cannot open, busy, console, another device
inline constexpr int kExitCancelled = 4;     // Ctrl-C, SIGTERM or SIGHUP
inline constexpr int kExitWriteFailed = 5;   // "Write CommPort Fail" (hang-up too) or the image changed or went away
inline constexpr int kExitDeviceRefused = 6; // the virtual device rejected a packet or got other firmware

}  // namespace tavrin
