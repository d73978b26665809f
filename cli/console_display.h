#pragma once
// The command line's screen: status lines as they come, and one progress line
// per port. On a terminal the progress lines stay at the bottom and are
// rewritten in place; elsewhere progress is a plain line at every tenth, so a
// log never holds a carriage return or an escape sequence.

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace tavrin::cli {

class ConsoleDisplay {
public:
    ConsoleDisplay(std::ostream& out, bool terminal, std::size_t ports);

    void line(const std::string& text);
    // `tenths` (0 ... 10) decides when a plain line is due.
    void progress(std::size_t port, const std::string& text, int tenths);
    // Leaves the progress lines as they stand; later output goes below them.
    void close();

    bool terminal() const { return terminal_; }

private:
    void eraseProgress();
    void drawProgress();

    std::mutex mutex_;
    std::ostream& out_;
    bool terminal_;
    std::vector<std::string> progress_;
    std::vector<int> tenthsShown_;
    bool drawn_ = false;
};

}  // namespace tavrin::cli
