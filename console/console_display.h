// SPDX-License-Identifier: MIT
#pragma once
// The command line's screen: status lines as they come, messages (on the
// error stream), and one progress line per port. On a terminal the progress
// lines stay at the bottom and are rewritten in place; elsewhere progress is a
// plain line at every tenth, so a log never holds a carriage return or an
// escape sequence.
//
// Output never holds the download: every call here only queues, and a thread
// of the display's own writes. Once a reader has stalled (a full pipe,
// Ctrl-S in a terminal) long enough for kQueuedLinesBeforeCoalescing lines
// to wait, a port's progress is kept as its latest line only, in place of
// the one still waiting; the other lines (status texts, messages, JSON
// start, status and end) are never dropped. The queue stays bounded so:
// progress is the only thing that repeats without end, and every other kind
// comes a few dozen times a port.
//
// Each line goes out whole and in order: two ports failing at once must not
// run their messages together, and a message must not land among the
// progress lines (the next redraw would wipe it). A stream that fails (a
// reader that went away) is left failed: output is a courtesy, the download
// goes on without it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/output_sink.h"

namespace tavrin {

// Lines a writer may have waiting before progress is kept as each port's
// latest only: more than a whole download's worth while the reader keeps up
// (a download of many ports writes in bursts), and a stalled reader reaches
// it within minutes.
inline constexpr std::size_t kQueuedLinesBeforeCoalescing = 256;

// How long the end of a command waits for output that cannot be written
// (nobody reads the pipe) before it gives it up; the exit code tells the
// outcome all the same.
inline constexpr std::chrono::milliseconds kOutputGiveUp{2000};
// The same after a stop signal: the user asked to be done.
inline constexpr std::chrono::milliseconds kOutputGiveUpStopped{300};

class ConsoleDisplay {
public:
    // `terminal`: stdout is a terminal, whose progress lines are redrawn.
    ConsoleDisplay(std::shared_ptr<OutputSink> sink, bool terminal);
    // Into C++ streams (for tests).
    ConsoleDisplay(std::ostream& out, bool terminal, std::size_t ports, std::ostream& errors = std::cerr);
    ~ConsoleDisplay();  // close(), unless done
    ConsoleDisplay(const ConsoleDisplay&) = delete;
    ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

    void line(const std::string& text);
    // A line for the error stream.
    void message(const std::string& text);
    // A line that stands for the state of `key` (a port's progress event):
    // while the reader stalls, one still waiting with the same key is
    // dropped for it.
    void latestLine(const std::string& key, const std::string& text);
    // `tenths` (0 ... 10) decides when a plain line is due.
    void progress(std::size_t port, const std::string& text, int tenths);
    // Leaves the progress lines as they stand (later output goes below
    // them) and waits until everything queued is written, for at most
    // kOutputGiveUp, or kOutputGiveUpStopped once hurry() was called. What
    // is still unwritten then is given up; later lines are dropped.
    void close();
    // A stop signal came: close() waits less. Safe from any thread.
    void hurry();

    bool terminal() const { return terminal_; }

private:
    struct Pending {
        OutputStream stream;
        std::string text;
        std::optional<std::string> key;
    };
    // One writer thread's queue. A terminal has one for both streams (they
    // share the screen, in order); elsewhere each stream has its own, so a
    // stalled reader of stdout does not hold the messages on stderr.
    struct Lane {
        std::condition_variable wake;  // something to write, or closing
        std::deque<Pending> queue;
        bool writing = false;
    };
    // Everything the writer threads share; it outlives the display when a
    // writer is left blocked on a reader that never comes.
    struct Shared {
        std::shared_ptr<OutputSink> sink;
        std::mutex mutex;
        std::condition_variable written;  // close(): a writer caught up, or hurried
        Lane lanes[2];
        std::vector<std::string> progress;  // terminal: the lines at the bottom
        bool progressChanged = false;
        bool closing = false;
        std::optional<std::chrono::steady_clock::time_point> hurriedAt;
        // Each written by one writer thread only:
        std::size_t drawnLines = 0;
        bool outFailed = false;
        bool errFailed = false;
    };

    Lane& laneFor(OutputStream stream) const;
    void enqueue(Pending pending);
    static void writeAll(Shared& shared, Lane& lane, bool terminal);

    std::shared_ptr<Shared> shared_;
    bool terminal_;
    std::vector<int> tenthsShown_;  // plain progress lines
    std::mutex tenthsMutex_;
    std::vector<std::thread> writers_;
    bool closed_ = false;
};

}  // namespace tavrin
