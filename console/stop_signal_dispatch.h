// SPDX-License-Identifier: MIT
#pragma once
// Where a stop signal goes, whatever the platform delivered it by: the part
// of the signals that is the same on every system (see console_signals.h).

namespace tavrin {

// Takes one stop signal. True when a running command's StopSignals was told;
// false when it was kept for later or dropped.
bool DeliverStopSignal();

// What the platform does once, to hold the signals (console_signals_*.cpp).
void HoldStopSignals();

// Whether a StopSignals's work runs (called under the dispatch's lock): a
// closing Windows console holds the process until it has ended.
void MarkStopWork(bool running);

}  // namespace tavrin
