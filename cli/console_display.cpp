#include "cli/console_display.h"

namespace tavrin::cli {

ConsoleDisplay::ConsoleDisplay(std::ostream& out, bool terminal, std::size_t ports, std::ostream& errors)
    : out_(out), errors_(errors), terminal_(terminal), progress_(ports), tenthsShown_(ports, -1) {}

void ConsoleDisplay::eraseProgress() {
    if (!drawn_) return;
    out_ << "\x1b[" << progress_.size() << "F\x1b[J";  // up to the first progress line, clear below
    drawn_ = false;
}

void ConsoleDisplay::drawProgress() {
    std::string block;
    for (const std::string& p : progress_) block += "\x1b[2K" + p + '\n';
    out_ << block;
    drawn_ = true;
}

// The progress lines make way for the line (on a terminal the error stream
// shares the screen with them) and come back below it. The line is a single
// write, so no other program's output splits it either.
void ConsoleDisplay::print(std::ostream& stream, const std::string& text) {
    const bool redraw = terminal_ && drawn_;
    if (redraw) {
        eraseProgress();
        out_.flush();
    }
    stream << text + '\n';
    stream.flush();
    if (redraw) drawProgress();
    out_.flush();
}

void ConsoleDisplay::line(const std::string& text) {
    std::lock_guard lock(mutex_);
    print(out_, text);
}

void ConsoleDisplay::message(const std::string& text) {
    std::lock_guard lock(mutex_);
    print(errors_, text);
}

void ConsoleDisplay::progress(std::size_t port, const std::string& text, int tenths) {
    std::lock_guard lock(mutex_);
    if (port >= progress_.size()) return;
    progress_[port] = text;
    if (terminal_) {
        eraseProgress();
        drawProgress();
    } else if (tenths != tenthsShown_[port]) {
        tenthsShown_[port] = tenths;
        out_ << text + '\n';
    } else {
        return;
    }
    out_.flush();
}

void ConsoleDisplay::close() {
    std::lock_guard lock(mutex_);
    drawn_ = false;
    out_.flush();
}

}  // namespace tavrin::cli
