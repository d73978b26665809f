// SPDX-License-Identifier: MIT
#include "support/recording_window.h"

namespace tavrin::testing {

void RecordingWindow::setStatusText(const std::string& text) {
    record("status " + text, [&] { statuses_.push_back(text); });
}

void RecordingWindow::setProgressRange(std::uint32_t high) {
    record("range " + std::to_string(high), [&] { range_ = high; });
}

void RecordingWindow::setProgressPosition(std::uint32_t position) {
    record("position " + std::to_string(position), [&] { positions_.push_back(position); });
}

void RecordingWindow::enableDownloadButton(bool enabled) {
    record(enabled ? "download on" : "download off", [&] { downloadEnabled_ = enabled; });
}

void RecordingWindow::setDownloadButtonText(const std::string& text) {
    record("download-text " + text, [&] { downloadText_ = text; });
}

void RecordingWindow::enableQuitButton(bool enabled) {
    record(enabled ? "quit on" : "quit off", [&] { quitEnabled_ = enabled; });
}

void RecordingWindow::enablePortList(bool enabled) {
    record(enabled ? "ports on" : "ports off", [&] { portListEnabled_ = enabled; });
}

std::optional<std::string> RecordingWindow::selectedPortText() {
    std::lock_guard lock(mutex_);
    return port_;
}

MessageAnswer RecordingWindow::messageBox(const std::string& text, MessageButtons, const std::string& detail) {
    record("box " + text, [&] {
        messages_.push_back(text);
        details_.push_back(detail);
    });
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = boxHook_;
    }
    if (hook) hook(text);
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return MessageAnswer::Ok;
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingWindow::selectPort(std::optional<std::string> port) {
    std::lock_guard lock(mutex_);
    port_ = std::move(port);
}

void RecordingWindow::answerNext(MessageAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void RecordingWindow::onOperation(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    operationHook_ = std::move(hook);
}

void RecordingWindow::onMessageBox(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    boxHook_ = std::move(hook);
}

std::vector<std::string> RecordingWindow::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> RecordingWindow::statusTexts() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

std::vector<std::string> RecordingWindow::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> RecordingWindow::messageDetails() const {
    std::lock_guard lock(mutex_);
    return details_;
}

std::vector<std::uint32_t> RecordingWindow::positions() const {
    std::lock_guard lock(mutex_);
    return positions_;
}

std::string RecordingWindow::status() const {
    std::lock_guard lock(mutex_);
    return statuses_.empty() ? std::string() : statuses_.back();
}

std::uint32_t RecordingWindow::progressRange() const {
    std::lock_guard lock(mutex_);
    return range_;
}

std::uint32_t RecordingWindow::progressPosition() const {
    std::lock_guard lock(mutex_);
    return positions_.empty() ? 0 : positions_.back();
}

bool RecordingWindow::downloadEnabled() const {
    std::lock_guard lock(mutex_);
    return downloadEnabled_;
}

std::string RecordingWindow::downloadText() const {
    std::lock_guard lock(mutex_);
    return downloadText_;
}

bool RecordingWindow::quitEnabled() const {
    std::lock_guard lock(mutex_);
    return quitEnabled_;
}

bool RecordingWindow::portListEnabled() const {
    std::lock_guard lock(mutex_);
    return portListEnabled_;
}

bool RecordingWindow::idle() const {
    std::lock_guard lock(mutex_);
    return downloadEnabled_ && downloadText_ == "Download" && quitEnabled_ && portListEnabled_;
}

bool RecordingWindow::busy() const {
    std::lock_guard lock(mutex_);
    return downloadText_ == "Cancel" && !quitEnabled_ && !portListEnabled_;
}

}  // namespace tavrin::testing
