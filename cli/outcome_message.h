// SPDX-License-Identifier: MIT
#pragma once
// The message an outcome shows when no message box said more.

#include "cli/port_outcome.h"

namespace tavrin::cli {

const char* OutcomeMessage(PortOutcome outcome);

}  // namespace tavrin::cli
