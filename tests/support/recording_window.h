// SPDX-License-Identifier: MIT
#pragma once
// WindowOperations for tests: records every operation in order, keeps the
// controls' current state, and answers message boxes from a script.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/window_operations.h"

namespace tavrin::testing {

class RecordingWindow final : public WindowOperations {
public:
    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    void enableDownloadButton(bool enabled) override;
    void setDownloadButtonText(const std::string& text) override;
    void enableQuitButton(bool enabled) override;
    void enablePortList(bool enabled) override;
    std::optional<std::string> selectedPortText() override;
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;
    void notifyDataArrived() override { ++notifications_; }

    // Test controls.
    void selectPort(std::optional<std::string> port);
    void answerNext(MessageAnswer answer);  // queued; unscripted boxes answer Ok
    // Runs inside messageBox(), on the caller's thread, before it answers.
    void onMessageBox(std::function<void(const std::string&)> hook);
    // Runs inside every operation, on the caller's thread, with its log entry:
    // the window's thread is busy elsewhere until the hook returns.
    void onOperation(std::function<void(const std::string&)> hook);

    // Every operation in order: "status EB01", "range 1234", "position 0",
    // "download on", "download-text Cancel", "quit off", "ports on",
    // "box STOP?".
    std::vector<std::string> log() const;
    std::vector<std::string> statusTexts() const;
    std::vector<std::string> messages() const;
    // What each message box said under its text, in the same order.
    std::vector<std::string> messageDetails() const;
    std::vector<std::uint32_t> positions() const;
    std::string status() const;
    std::uint32_t progressRange() const;
    std::uint32_t progressPosition() const;
    bool downloadEnabled() const;
    std::string downloadText() const;
    bool quitEnabled() const;
    bool portListEnabled() const;
    // Download enabled and reading "Download", Quit and the port list enabled.
    bool idle() const;
    // "Cancel" on the Download button, Quit and the port list disabled.
    bool busy() const;
    int notifications() const { return notifications_; }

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
    std::vector<std::uint32_t> positions_;
    std::uint32_t range_ = 0;
    bool downloadEnabled_ = false;
    std::string downloadText_ = "Download";
    bool quitEnabled_ = true;
    bool portListEnabled_ = true;
    std::optional<std::string> port_ = std::string("COM1");
    std::deque<MessageAnswer> answers_;
    std::function<void(const std::string&)> boxHook_;
    std::function<void(const std::string&)> operationHook_;
    std::atomic<int> notifications_{0};
};

}  // namespace tavrin::testing
