// SPDX-License-Identifier: MIT
#include "console/console_signals.h"

#include <cstdlib>
#include <mutex>

#include "console/stop_signal_dispatch.h"

namespace tavrin {
namespace {

enum class Phase {
    Waiting,  // no command has said how it takes a signal yet: keep one
    Running,  // a StopSignals lives: tell it
    EndAtOnce,
    Done,  // its work is over: drop
};

std::mutex gMutex;
Phase gPhase = Phase::Waiting;
bool gPending = false;
StopSignals* gActive = nullptr;
std::once_flag gHeld;
int gEndCode = 0;  // EndAtOnce: the code the process ends with

// The signal means "stop now", and nothing is left to close.
[[noreturn]] void endCancelled() { std::_Exit(gEndCode); }

}  // namespace

bool DeliverStopSignal() {
    std::lock_guard lock(gMutex);
    switch (gPhase) {
        case Phase::Waiting: gPending = true; return false;
        case Phase::Running: gActive->stop(); return true;
        case Phase::EndAtOnce: endCancelled();
        case Phase::Done: break;
    }
    return false;
}

void TakeStopSignals() { std::call_once(gHeld, HoldStopSignals); }

void EndOnStopSignals(int exitCode) {
    TakeStopSignals();
    std::lock_guard lock(gMutex);
    gEndCode = exitCode;
    if (gPending) endCancelled();
    gPhase = Phase::EndAtOnce;
}

bool StopSignalPending() {
    std::lock_guard lock(gMutex);
    return gPending;
}

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    TakeStopSignals();
    std::lock_guard lock(gMutex);
    gActive = this;
    gPhase = Phase::Running;
    MarkStopWork(true);
    if (gPending) {
        gPending = false;
        stop();
    }
}

StopSignals::~StopSignals() {
    std::lock_guard lock(gMutex);
    if (gActive != this) return;
    gActive = nullptr;
    gPhase = Phase::Done;
    MarkStopWork(false);
}

}  // namespace tavrin
