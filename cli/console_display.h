#pragma once
// The command line's screen: status lines as they come, messages (on the
// error stream), and one progress line per port. On a terminal the progress
// lines stay at the bottom and are rewritten in place; elsewhere progress is a
// plain line at every tenth, so a log never holds a carriage return or an
// escape sequence.
//
// Every port's threads print through one display, and each line goes out
// whole under its lock: two ports failing at once must not run their
// messages together, and a message must not land among the progress lines
// (the next redraw would wipe it).
//
// A stream that fails (a reader that went away) is left failed: output is a
// courtesy, the download goes on without it.

#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace tavrin::cli {

class ConsoleDisplay {
public:
    // `terminal`: `out` is a terminal, whose progress lines are redrawn.
    ConsoleDisplay(std::ostream& out, bool terminal, std::size_t ports, std::ostream& errors = std::cerr);

    void line(const std::string& text);
    // A line for the error stream.
    void message(const std::string& text);
    // `tenths` (0 ... 10) decides when a plain line is due.
    void progress(std::size_t port, const std::string& text, int tenths);
    // Leaves the progress lines as they stand; later output goes below them.
    void close();

    bool terminal() const { return terminal_; }

private:
    void print(std::ostream& stream, const std::string& text);
    void eraseProgress();
    void drawProgress();

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& errors_;
    bool terminal_;
    std::vector<std::string> progress_;
    std::vector<int> tenthsShown_;
    bool drawn_ = false;
};

}  // namespace tavrin::cli
