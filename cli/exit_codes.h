// SPDX-License-Identifier: MIT
#pragma once
// Exit codes of tavrin-cli; the README documents them.

namespace tavrin::cli {

inline constexpr int kExitOk = 0;            // done; every download complete
inline constexpr int kExitUsage = 1;         // bad arguments, or an output that cannot be written
inline constexpr int kExitImageRefused = 2;  // the image failed its checks
inline constexpr int kExitOpenFailed = 3;    // "Open CommPort Fail": cannot open, busy, console, another device
inline constexpr int kExitCancelled = 4;     // Ctrl-C, SIGTERM or SIGHUP
inline constexpr int kExitWriteFailed = 5;   // "Write CommPort Fail" (hang-up too) or the image changed or went away
inline constexpr int kExitDeviceRefused = 6; // the virtual device rejected a packet or got other firmware
inline constexpr int kExitHistoryUnavailable = 7;  // `history`: the file cannot be read, or the server did not take every record

}  // namespace tavrin::cli
