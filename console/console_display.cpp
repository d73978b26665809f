// SPDX-License-Identifier: MIT
#include "console/console_display.h"

#include <algorithm>

namespace tavrin {
namespace {

using Clock = std::chrono::steady_clock;

// The terminal's lines at the bottom, each cleared before it is drawn.
std::string progressBlock(const std::vector<std::string>& lines) {
    std::string block;
    // Each line ends in a newline, so the cursor rests just below the block; the next redraw
    // counts its way up from there.
    for (const std::string& p : lines) block += "\x1b[2K" + p + '\n';
    return block;
}

}  // namespace

ConsoleDisplay::ConsoleDisplay(std::shared_ptr<OutputSink> sink, bool terminal)
    : shared_(std::make_shared<Shared>()), terminal_(terminal) {
    shared_->sink = std::move(sink);
    for (Lane& lane : shared_->lanes) {
        // The thread owns a copy of `shared_`, which keeps `lane` valid even when close() detaches
        // the thread.
        writers_.emplace_back([shared = shared_, &lane, terminal] { writeAll(*shared, lane, terminal); });
        if (terminal) break;
    }
}

ConsoleDisplay::ConsoleDisplay(std::ostream& out, bool terminal, std::size_t, std::ostream& errors)
    : ConsoleDisplay(std::make_shared<StreamOutput>(out, errors), terminal) {}

ConsoleDisplay::~ConsoleDisplay() { close(); }

ConsoleDisplay::Lane& ConsoleDisplay::laneFor(OutputStream stream) const {
    // Lane 1 is used only for errors when stdout is not a terminal; on a terminal it has no writer
    // thread, so nothing may be queued there.
    return shared_->lanes[terminal_ || stream == OutputStream::Out ? 0 : 1];
}

void ConsoleDisplay::enqueue(Pending pending) {
    Lane& lane = laneFor(pending.stream);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closing) return;
        // Only keyed lines are coalesced. With 256 lines waiting, a new one for key "0" removes
        // the waiting one for "0" and joins at the back, so the queue does not grow.
        if (pending.key && lane.queue.size() >= kQueuedLinesBeforeCoalescing) {
            const auto same = std::find_if(lane.queue.begin(), lane.queue.end(),
                                           [&](const Pending& p) { return p.key == pending.key; });
            if (same != lane.queue.end()) lane.queue.erase(same);
        }
        lane.queue.push_back(std::move(pending));
    }
    lane.wake.notify_one();
}

void ConsoleDisplay::line(const std::string& text) { enqueue({OutputStream::Out, text, std::nullopt}); }

void ConsoleDisplay::message(const std::string& text) { enqueue({OutputStream::Err, text, std::nullopt}); }

void ConsoleDisplay::latestLine(const std::string& key, const std::string& text) {
    enqueue({OutputStream::Out, text, key});
}

void ConsoleDisplay::progress(std::size_t port, const std::string& text, int tenths) {
    if (!terminal_) {
        {
            std::lock_guard lock(tenthsMutex_);
            if (port >= tenthsShown_.size()) tenthsShown_.resize(port + 1, -1);
            // Slots start at -1, so a first value of 0 is still printed; tenths of 3, 3, 4 give
            // two lines.
            if (tenths == tenthsShown_[port]) return;
            tenthsShown_[port] = tenths;
        }
        latestLine(std::to_string(port), text);  // a display is never both this and JSON: the keys cannot meet
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closing) return;
        // Ports below a new highest one get empty lines until they report: port 2 reporting first
        // makes a block of three lines.
        if (port >= shared_->progress.size()) shared_->progress.resize(port + 1);
        // The text is overwritten, not queued, so a stalled terminal holds only the newest state
        // of each port.
        shared_->progress[port] = text;
        shared_->progressChanged = true;
    }
    shared_->lanes[0].wake.notify_one();
}

// A writer thread: takes whatever its lane has queued, writes it without the
// lock, and comes back. On a terminal the progress lines make way for the
// lines (the error stream shares the screen with them) and come back below.
void ConsoleDisplay::writeAll(Shared& s, Lane& lane, bool terminal) {
    std::vector<std::string> shown;  // the progress lines on the screen
    std::unique_lock lock(s.mutex);
    for (;;) {
        const auto progressDue = [&] { return terminal && s.progressChanged; };
        lane.wake.wait(lock, [&] { return !lane.queue.empty() || progressDue() || s.closing; });
        // Checked after the wait, so closing ends the thread only once its queue and any due
        // progress have been taken.
        if (lane.queue.empty() && !progressDue()) break;  // closing, and all written
        std::deque<Pending> batch;
        batch.swap(lane.queue);
        const bool progressChanged = progressDue();
        if (progressChanged) shown = s.progress;
        s.progressChanged = false;
        // The queue is already empty while the batch is still being written; this flag keeps
        // close() from taking that for done.
        lane.writing = true;
        lock.unlock();

        std::string out;
        const auto send = [&s](OutputStream stream, std::string& text) {
            bool& failed = stream == OutputStream::Out ? s.outFailed : s.errFailed;
            // A failure sticks: later text for that stream is discarded without another write.
            if (!text.empty() && !failed) failed = !s.sink->write(stream, text);
            text.clear();
        };
        const bool redraw = !shown.empty() && (progressChanged || !batch.empty());
        // With three lines drawn this sends "\x1b[3F", which moves to the start of the first, then
        // "\x1b[J", which clears from there down. New lines then take that place and the block is
        // drawn again below them.
        if (redraw && s.drawnLines > 0) out = "\x1b[" + std::to_string(s.drawnLines) + "F\x1b[J";  // up to the first, clear below
        for (Pending& p : batch) {
            if (p.stream == OutputStream::Out) {
                out += p.text + '\n';
                continue;
            }
            // Output gathered so far goes first, so the error line keeps its place in the queue's
            // order.
            send(OutputStream::Out, out);
            std::string text = p.text + '\n';
            send(OutputStream::Err, text);
        }
        if (redraw) {
            out += progressBlock(shown);
            s.drawnLines = shown.size();
        }
        send(OutputStream::Out, out);

        lock.lock();
        lane.writing = false;
        s.written.notify_all();
    }
}

void ConsoleDisplay::hurry() {
    {
        std::lock_guard lock(shared_->mutex);
        // Only the first call sets the time, so repeated signals cannot push the deadline back.
        if (!shared_->hurriedAt) shared_->hurriedAt = Clock::now();
    }
    shared_->written.notify_all();
}

void ConsoleDisplay::close() {
    // Makes the destructor's call do nothing after an explicit close().
    if (closed_) return;
    closed_ = true;
    const Clock::time_point start = Clock::now();
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    // Set under the lock, so from here on enqueue() and progress() add nothing and the queues can
    // only shrink.
    s.closing = true;
    for (Lane& lane : s.lanes) lane.wake.notify_one();
    const auto caughtUp = [&s](const Lane& lane) { return lane.queue.empty() && !lane.writing; };
    const auto drained = [&] {
        return !s.progressChanged && std::all_of(std::begin(s.lanes), std::end(s.lanes), caughtUp);
    };
    while (!drained()) {
        Clock::time_point deadline = start + kOutputGiveUp;
        // The shorter limit runs from the later of the close and the signal. A signal 1000 ms into
        // the close gives min(2000, 1300) = 1300 ms; one that came before it gives 300 ms.
        if (s.hurriedAt) deadline = std::min(deadline, std::max(start, *s.hurriedAt) + kOutputGiveUpStopped);
        if (Clock::now() >= deadline) break;
        // hurry() also wakes this wait, and the loop then works out the deadline again.
        s.written.wait_until(lock, deadline);
    }
    std::vector<bool> done;
    // Writer i serves lane i. The state is read under the lock, before the threads are joined or
    // let go.
    for (std::size_t i = 0; i < writers_.size(); ++i) done.push_back(caughtUp(s.lanes[i]));
    lock.unlock();
    // A writer still blocked on a reader that never comes is left to the
    // end of the process; it holds its own share of what it writes.
    for (std::size_t i = 0; i < writers_.size(); ++i) {
        if (done[i]) {
            writers_[i].join();
        } else {
            writers_[i].detach();
        }
    }
}

}  // namespace tavrin
