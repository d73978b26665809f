#include "cli/console_display.h"

namespace tavrin::cli {

ConsoleDisplay::ConsoleDisplay(std::ostream& out, bool terminal, std::size_t ports)
    : out_(out), terminal_(terminal), progress_(ports), tenthsShown_(ports, -1) {}

void ConsoleDisplay::eraseProgress() {
    if (!drawn_) return;
    out_ << "\x1b[" << progress_.size() << "F\x1b[J";  // up to the first progress line, clear below
    drawn_ = false;
}

void ConsoleDisplay::drawProgress() {
    for (const std::string& p : progress_) out_ << "\x1b[2K" << p << '\n';
    drawn_ = true;
}

void ConsoleDisplay::line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (terminal_ && drawn_) {
        eraseProgress();
        out_ << text << '\n';
        drawProgress();
    } else {
        out_ << text << '\n';
    }
    out_.flush();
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
        out_ << text << '\n';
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
