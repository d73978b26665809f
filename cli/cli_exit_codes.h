// SPDX-License-Identifier: MIT
#pragma once
// Exit codes only tavrin-cli's own commands give, never a run's end (so no
// record carries them); the codes runs end with are in engine/exit_codes.h.
// The manual page documents them all.

namespace tavrin {

inline constexpr int kExitHistoryUnavailable = 7;  // `history`: the file cannot be read, or the server did not take every record

}  // namespace tavrin
