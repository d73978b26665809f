// SPDX-License-Identifier: MIT
#pragma once
// A WindowView for the controller's tests: keeps each control's state, plays
// the user (files chosen, answers given, text typed into the port list's
// field) and serves as the window's thread, on the test's thread: what the
// engine's threads post waits in a queue until the test thread serves it, as
// a window's event loop would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_user.h"
#include "window/window_controller.h"
#include "window/window_view.h"

namespace tavrin::testing {

struct ShownMessage {
    std::string text;
    std::string detail;
    // The window under the box while it was up.
    std::string barText;
    std::string downloadText;
    bool countdown = false;
    std::string status;
    BarMark barMark = BarMark::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class FakeWindowView final : public WindowView {
public:
    FakeWindowView();

    // The user: files chosen at each Open and answers to the boxes.
    ScriptedUser<std::string, std::string> user;
    // Text typed into the port list's field (nullopt: the field emptied).
    void selectPort(std::optional<std::string> port) {
        portField_ = port.value_or("");
        typed_ = true;
    }
    // The operator picks item `index` of the list as drawn: the field shows it.
    void pickItem(std::size_t index) {
        portSelected_ = index;
        portField_ = portNames_.at(index);
        typed_ = false;
    }
    // The operator types or scans into the Serial field (the controller is
    // told, as a view tells it of each change).
    void typeSerial(const std::string& text, WindowController& controller) {
        serial_ = text;
        controller.OnSerialEdited();
    }
    const std::string& serialText() const { return serial_; }
    const UnitVerdict& verdict() const { return verdict_; }
    // The port list as last drawn: each item's label, the selected one's
    // index, and the field's text.
    const std::vector<std::string>& portLabels() const { return portLabels_; }
    std::optional<std::size_t> portSelected() const { return portSelected_; }
    const std::string& portFieldText() const { return portField_; }
    int portListsDrawn() const { return portListsDrawn_; }
    // The folder each file dialog opened in.
    const std::vector<std::string>& foldersOpened() const { return folders_; }
    std::string home = "/home/op";
    // The frame: where the controller placed it at start, and where it is.
    const std::vector<std::optional<WindowPlace>>& placed() const { return placed_; }
    std::optional<WindowPlace> frame;
    // How often the controller asked for the frame: once at each save.
    int framesAsked() const { return framesAsked_; }

    // Serves what was posted until `done` holds; false after `timeout`.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    bool enabled(Control control) const { return enabled_.at(control); }
    const std::string& downloadText() const { return downloadText_; }
    const std::string& status() const { return status_; }
    const std::string& shownPath() const { return path_; }
    const std::string& shownProduct() const { return product_; }
    const std::string& shownIdentity() const { return identity_; }
    // The bar's text as drawn; empty while none is visible.
    std::string barText() const { return barTextVisible_ ? barText_ : std::string(); }
    int barRange() const { return barRange_; }
    int barPosition() const { return barPosition_; }
    bool countdown() const { return countdown_; }
    const std::vector<ShownMessage>& messages() const { return messages_; }
    std::vector<std::string> messageTexts() const;
    int filesAsked() const { return static_cast<int>(user.filters().size()); }
    int downloadFocused() const { return downloadFocused_; }
    std::optional<Control> focused() const { return focused_; }
    int questionsClosed() const { return questionsClosed_; }
    int beeps() const { return user.beeps(); }
    // Posted changes waiting for the window's thread.
    std::size_t waiting() const;
    // "Download" on an enabled Download button; Quit, the port list and Open enabled.
    bool idle() const;
    // "Cancel"; Quit, the port list and Open disabled.
    bool busy() const;

    // WindowView
    void post(std::function<void()> change) override;
    void enableControl(Control control, bool enabled) override { enabled_[control] = enabled; }
    void setStatusText(const std::string& text) override { status_ = text; }
    void setDownloadText(const std::string& text) override { downloadText_ = text; }
    void showImage(const std::string& path, const std::string& product) override;
    void showImageIdentity(const std::string& text) override { identity_ = text; }
    void showVerdict(const UnitVerdict& verdict) override { verdict_ = verdict; }
    std::string serialField() override { return serial_; }
    void setSerialText(const std::string& text) override { serial_ = text; }
    PortField portField() override { return {portField_, typed_}; }
    void showPorts(const PortChoices& ports) override;
    void setPortFieldText(const std::string& text) override { selectPort(text); }
    MessageAnswer showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) override;
    void closeOpenQuestions() override { ++questionsClosed_; }
    std::string chooseImageFile(const std::string& folder) override;
    std::string homeFolder() override { return home; }
    void focusControl(Control control) override {
        focused_ = control;
        if (control == Control::Download) ++downloadFocused_;
    }
    void beep() override { user.beep(); }
    void drawProgressBar(int range, int position) override;
    void drawProgressText(bool visible, const std::string& text) override;
    void runCountdown(bool on) override { countdown_ = on; }
    void markProgressBar(BarMark mark) override { barMark_ = mark; }
    BarMark barMark() const { return barMark_; }
    void placeWindow(const std::optional<WindowPlace>& place) override { placed_.push_back(place); }
    std::optional<WindowPlace> windowPlace() override {
        ++framesAsked_;
        return frame;
    }

private:
    // Runs what other threads queued; true when anything ran.
    bool serve();

    std::thread::id windowThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;

    std::map<Control, bool> enabled_;
    std::string downloadText_ = "Download";
    std::string status_;
    std::string path_;
    std::string product_;
    std::string identity_;
    int barRange_ = 0;
    int barPosition_ = 0;
    bool barTextVisible_ = false;
    std::string barText_;
    bool countdown_ = false;
    BarMark barMark_ = BarMark::None;
    std::string serial_;
    UnitVerdict verdict_;
    std::string portField_;
    bool typed_ = false;
    std::vector<std::string> portLabels_;
    std::vector<std::string> portNames_;
    std::optional<std::size_t> portSelected_;
    int portListsDrawn_ = 0;
    std::vector<std::string> folders_;
    std::vector<std::optional<WindowPlace>> placed_;
    int framesAsked_ = 0;
    std::vector<ShownMessage> messages_;
    int downloadFocused_ = 0;
    std::optional<Control> focused_;
    int questionsClosed_ = 0;
};

}  // namespace tavrin::testing
