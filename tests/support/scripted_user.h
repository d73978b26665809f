// SPDX-License-Identifier: MIT
#pragma once
// The user in front of a window under test: the files chosen at each Open,
// the answers given to message boxes, and what the window asked. The text
// types are the toolkit's (QString, std::wstring paths, ...); the window's
// rig connects them to its dialog services. Safe to use from any thread.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "window/window_view.h"

namespace tavrin::testing {

template <typename Path, typename Message, typename PathList = std::vector<Path>,
          typename MessageList = std::vector<Message>>
class ScriptedUser {
public:
    // The test's side.
    void chooseFiles(const PathList& paths) {  // one per Open; empty = cancelled
        std::lock_guard lock(mutex_);
        for (const Path& path : paths) files_.push_back(path);
    }
    void answer(MessageAnswer answer) {  // queued; unscripted boxes answer Ok
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    // Runs in the message box, on the thread that shows it, before it answers.
    void onMessage(std::function<void(const Message&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    // From now on the window's real message boxes come up (after the hook),
    // and whoever closes them answers.
    void useRealMessageBoxes() {
        std::lock_guard lock(mutex_);
        realBoxes_ = true;
    }

    MessageList messages() const { return locked(messages_); }
    MessageList details() const { return locked(details_); }  // what each box said under its text
    PathList filters() const { return locked(filters_); }
    // True when every message box was shown on the window's thread and owned by it.
    bool messagesOwnedByWindow() const { return locked(ownedByWindow_); }
    int beeps() const { return locked(beeps_); }

    // The window's side, as its services are called.
    // The file chosen at this Open; an empty path when cancelled.
    Path nextFile(const Path& filter) {
        std::lock_guard lock(mutex_);
        filters_.push_back(filter);
        if (files_.empty()) return Path();
        Path file = files_.front();
        files_.pop_front();
        return file;
    }
    // A box came up; `ownedByWindow` says it was shown as the window's own.
    // The answer, or nullopt when the real box is to be shown.
    std::optional<MessageAnswer> box(const Message& text, const Message& detail, bool ownedByWindow) {
        std::function<void(const Message&)> hook;
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(text);
            details_.push_back(detail);
            ownedByWindow_ = ownedByWindow_ && ownedByWindow;
            hook = hook_;
        }
        if (hook) hook(text);
        std::lock_guard lock(mutex_);
        if (realBoxes_) return std::nullopt;
        if (answers_.empty()) return MessageAnswer::Ok;
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void beep() {
        std::lock_guard lock(mutex_);
        ++beeps_;
    }

private:
    template <typename T>
    T locked(const T& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::deque<Path> files_;
    std::deque<MessageAnswer> answers_;
    MessageList messages_;
    MessageList details_;
    PathList filters_;
    std::function<void(const Message&)> hook_;
    bool ownedByWindow_ = true;
    bool realBoxes_ = false;
    int beeps_ = 0;
};

}  // namespace tavrin::testing
