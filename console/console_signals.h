// SPDX-License-Identifier: MIT
#pragma once
// Signals of the command line.
//
// Ctrl-C, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and the console
// closing) never kill the process: TakeStopSignals, the first thing main
// does, holds them from the first instruction on. A closed terminal (SIGHUP)
// must not leave a device half-written by a killed process any more than
// Ctrl-C may, and a signal that comes while the arguments are still being
// read must still end in a cancel the command reports.
//
// What a signal does then depends on where the program is:
// - before a command has said how it takes them: it is kept, and the first
//   StopSignals (or EndOnStopSignals) acts on it at once;
// - while a StopSignals lives: it calls that one's `onStop`, once, on a
//   thread of the signals' own (never on one that writes output);
// - after a command has called EndOnStopSignals: the process ends at once
//   with the exit code it named, the cancel's (commands that hold nothing
//   to close);
// - after the last StopSignals: it is dropped, the work being done.

#include <atomic>
#include <functional>

namespace tavrin {

// A reader that went away (`| head -1`) must not kill a download midway:
// with SIGPIPE ignored a write to it just fails. Call first thing in main,
// before any thread exists, so no thread can take the signal's default.
void IgnoreBrokenPipes();

// Holds the stop signals for the rest of the process. Call first thing in
// main, before any thread exists, so every thread inherits them held.
// Calling it again does nothing.
void TakeStopSignals();

// For a command that holds no port and no output half-made: a stop signal,
// earlier or later, ends the process at once with `exitCode` (the command's
// code for a cancel).
void EndOnStopSignals(int exitCode);

// True when a stop signal came before any command took it, and no command
// has: the program should end as cancelled.
bool StopSignalPending();

class StopSignals {
public:
    // Calls `onStop` at once (on this thread) when a signal came before.
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();  // later signals are dropped
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool received() const { return received_.load(); }
    // What a stop signal does: calls `onStop` the first time only.
    void stop() {
        if (!received_.exchange(true) && onStop_) onStop_();
    }

private:
    std::function<void()> onStop_;
    std::atomic<bool> received_{false};
};

}  // namespace tavrin
