// SPDX-License-Identifier: MIT
#pragma once
// What a stop signal does to a command that runs for a while: `stop` is set
// (the command's thread cancels its work) and the display stops waiting long
// for output that nobody reads.

#include "console/console_display.h"
#include "console/console_signals.h"
#include "engine/manual_reset_event.h"

namespace tavrin::cli {

inline StopSignals StopSignalsFor(ManualResetEvent& stop, ConsoleDisplay& display) {
    return StopSignals([&stop, &display] {
        stop.set();
        display.hurry();
    });
}

}  // namespace tavrin::cli
