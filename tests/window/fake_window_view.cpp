// SPDX-License-Identifier: MIT
#include "fake_window_view.h"

#include <algorithm>

namespace tavrin::testing {

// Stands in for the main window on the thread that constructs it: calls from the controller
// overwrite remembered control state or add to a record, which the test reads back. Changes posted
// from other threads go into a queue under the mutex and run, oldest first, when the test's thread
// calls pumpUntil. The remaining state has no lock, so it belongs to the thread that pumps.
// Message boxes and file choices are answered from the scripted user.
FakeWindowView::FakeWindowView() : windowThread_(std::this_thread::get_id()) {
    // As the window's controls start: Download disabled until an image is loaded.
    for (Control control : {Control::Download, Control::Quit, Control::PortList, Control::Open, Control::Test, Control::Serial})
        enabled_[control] = control != Control::Download;
}

std::vector<std::string> FakeWindowView::messageTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& message : messages_) texts.push_back(message.text);
    return texts;
}

bool FakeWindowView::idle() const {
    return downloadText_ == "Download" && enabled(Control::Download) && enabled(Control::Quit) &&
           enabled(Control::PortList) && enabled(Control::Open);
}

bool FakeWindowView::busy() const {
    return downloadText_ == "Cancel" && !enabled(Control::Quit) && !enabled(Control::PortList) &&
           !enabled(Control::Open);
}

void FakeWindowView::post(std::function<void()> change) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(change));
    changed_.notify_all();
}

std::size_t FakeWindowView::waiting() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

bool FakeWindowView::serve() {
    bool ran = false;
    for (;;) {
        std::function<void()> change;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return ran;
            // Taken out under the lock but run after it is released, so a change may itself call
            // post() or waiting() without deadlock.
            change = std::move(posted_.front());
            posted_.pop_front();
        }
        change();
        ran = true;
    }
}

bool FakeWindowView::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        serve();
        if (done()) return true;
        // Looked at after `done`, so a condition met just at the deadline still counts.
        if (std::chrono::steady_clock::now() >= end) return false;
        // `done` may wait on more than this view (a held clock): look again soon.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !posted_.empty(); });
    }
}

void FakeWindowView::showImage(const std::string& path, const std::string& product) {
    path_ = path;
    product_ = product;
}

MessageAnswer FakeWindowView::showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) {
    // The window's state is copied before the box is answered, as it stood under the box.
    messages_.push_back({text, detail, barText(), downloadText_, countdown_, status_, barMark_, buttons});
    // With no scripted answer the box counts as answered Ok.
    return user.box(text, detail, std::this_thread::get_id() == windowThread_).value_or(MessageAnswer::Ok);
}

std::string FakeWindowView::chooseImageFile(const std::string& folder) {
    folders_.push_back(folder);
    return user.nextFile("*.zpr");
}

void FakeWindowView::showPorts(const PortChoices& ports) {
    // As a combo box: the items, and the field showing the selected one's name.
    ++portListsDrawn_;
    portLabels_.clear();
    portNames_.clear();
    for (const PortChoice& item : ports.items()) {
        portLabels_.push_back(item.label);
        portNames_.push_back(item.shownName);
    }
    portSelected_ = ports.selected();
    // The selected index refers to the names just rebuilt; with nothing selected the field is
    // empty.
    portField_ = portSelected_ ? portNames_[*portSelected_] : std::string();
    typed_ = false;
}

void FakeWindowView::drawProgressBar(int range, int position) {
    barRange_ = range;
    barPosition_ = position;
}

void FakeWindowView::drawProgressText(bool visible, const std::string& text) {
    barTextVisible_ = visible;
    barText_ = text;
}

}  // namespace tavrin::testing
