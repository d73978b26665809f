// SPDX-License-Identifier: MIT
#pragma once
// The engine's reports for tests: every report in order, the last progress,
// the ends, and the port a test starts on. A hook can stall the reporting
// thread, as a slow front end would.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_reports.h"

namespace tavrin::testing {

class RecordingWindow final : public EngineReports {
public:
    void statusText(const std::string& text) override;
    void progress(const ProgressReport& report) override;
    void waiting(const WorkerWait& wait) override;
    void ended(const RunEnd& end) override;

    // The port the test starts on ("COM1" unless chosen); nullopt: none.
    void selectPort(std::optional<std::string> port);
    std::string selectedPort() const;
    // Runs inside every report, on the engine's thread, with its log entry.
    void onOperation(std::function<void(const std::string&)> hook);

    // Every report in order: "status EB01", "range 1234" (a phase's bar
    // starts over), "position 0", "end complete".
    std::vector<std::string> log() const;
    std::vector<std::string> statusTexts() const;
    // What each failed run's end said, and why, in order: what a window
    // shows in its box.
    std::vector<std::string> messages() const;
    std::vector<std::string> messageDetails() const;
    std::vector<RunEnd> ends() const;
    // The worker's last wait (not logged); nullopt before the first.
    std::optional<WorkerWait> lastWait() const;
    std::vector<std::uint32_t> positions() const;
    std::string status() const;
    std::uint32_t progressRange() const;
    std::uint32_t progressPosition() const;
    // The last report was an end (or none came): no run is under way.
    bool idle() const;

private:
    // Under the lock: applies `change` and logs `entry`. Then, outside it,
    // runs the operation hook.
    template <typename Change>
    void record(const std::string& entry, Change change) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mutex_);
            change();
            log_.push_back(entry);
            hook = operationHook_;
        }
        if (hook) hook(entry);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<std::string> statuses_;
    std::vector<std::string> messages_;
    std::vector<std::string> details_;
    std::vector<RunEnd> ends_;
    std::vector<std::uint32_t> positions_;
    std::optional<ProgressReport> last_;
    std::optional<WorkerWait> wait_;
    bool afterEnd_ = false;  // the next progress starts a new bar
    std::optional<std::string> port_ = std::string("COM1");
    std::function<void(const std::string&)> operationHook_;
};

}  // namespace tavrin::testing
