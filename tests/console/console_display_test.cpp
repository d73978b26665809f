// SPDX-License-Identifier: MIT
// The display's queue with a reader that stalls: nothing the caller does
// waits for it, progress is kept as each port's latest once lines pile up,
// every other line comes out whole and in order, and the error stream is
// not held up behind stdout.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_display.h"
#include "console/output_sink.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// stdout's reader stalls at the first write until released; stderr's reads.
class StalledReader final : public OutputSink {
public:
    bool write(OutputStream stream, std::string_view text) override {
        std::unique_lock lock(mutex_);
        if (stream == OutputStream::Out) {
            stalledOnce_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            out_ += text;
        } else {
            err_ += text;
        }
        changed_.notify_all();
        return true;
    }
    bool waitUntil(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, condition);
    }
    bool stalled() const { return stalledOnce_; }
    const std::string& err() const { return err_; }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> outLines() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        std::istringstream in(out_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalledOnce_ = false;
    bool released_ = false;
    std::string out_, err_;
};

TEST(ConsoleDisplayQueue, AStalledReaderKeepsTheLatestProgressAndEveryOtherLine) {
    struct Case {
        const char* name;
        // Progress of port `port` at step `step`, as the kind of output sends it.
        std::function<void(ConsoleDisplay&, int port, int step)> progress;
        std::function<std::string(int port, int step)> progressLine;
    };
    const std::vector<Case> cases = {
        {"JSON events",
         [](ConsoleDisplay& d, int port, int step) {
             d.latestLine("port " + std::to_string(port), "progress " + std::to_string(port) + " " + std::to_string(step));
         },
         [](int port, int step) { return "progress " + std::to_string(port) + " " + std::to_string(step); }},
        {"plain progress lines, one at every change of tenths",
         [](ConsoleDisplay& d, int port, int step) {
             d.progress(std::size_t(port), "progress " + std::to_string(port) + " " + std::to_string(step), step);
         },
         [](int port, int step) { return "progress " + std::to_string(port) + " " + std::to_string(step); }},
    };
    constexpr int kSteps = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = std::make_shared<StalledReader>();
        ConsoleDisplay display(reader, false);
        display.line("first");
        ASSERT_TRUE(reader->waitUntil([&] { return reader->stalled(); }));

        // All of this returns at once although nothing more can be written.
        const auto started = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            for (int port = 0; port < 2; ++port) c.progress(display, port, step);
            if (step % 100 == 0) {
                display.line("status " + std::to_string(step));
                display.message("message " + std::to_string(step));
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        // stderr has its own writer.
        EXPECT_TRUE(reader->waitUntil([&] { return reader->err().find("message 2900\n") != std::string::npos; }))
            << reader->err();

        reader->release();
        display.close();
        const std::vector<std::string> lines = reader->outLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "first");
        std::vector<std::string> statuses;
        int lastStep[2] = {-1, -1};
        std::size_t progressLines = 0;
        for (const std::string& line : lines) {
            if (line.rfind("status ", 0) == 0) statuses.push_back(line);
            if (line.rfind("progress ", 0) != 0) continue;
            ++progressLines;
            const int port = std::stoi(line.substr(9, 1));
            const int step = std::stoi(line.substr(11));
            EXPECT_GT(step, lastStep[port]) << "progress went back: " << line;
            lastStep[port] = step;
        }
        std::vector<std::string> expected;
        for (int step = 0; step < kSteps; step += 100) expected.push_back("status " + std::to_string(step));
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(lastStep[0], kSteps - 1);
        EXPECT_EQ(lastStep[1], kSteps - 1);
        // Kept in a bounded queue: older progress gave way to the latest.
        EXPECT_LE(progressLines, kQueuedLinesBeforeCoalescing + 2);
    }
}

}  // namespace
}  // namespace tavrin::testing
