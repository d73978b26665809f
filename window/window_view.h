// SPDX-License-Identifier: MIT
#pragma once
// What the window controller asks of a window toolkit: the controls it
// changes, the boxes and file dialog it shows, and the window's thread. The
// Qt window and the Win32 dialog each implement it; a test can too.

#include <functional>
#include <optional>
#include <string>

namespace tavrin {

// The controls the controller enables and disables.
enum class Control { Download, Quit, PortList, Open, Test };

// OkCancel asks a question whose safe answer is Cancel: it is the default
// button and Esc's.
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// How the bar tells a finished run from across the bench: the status text
// says the same in words.
enum class BarMark { None, Complete, Failed };

class WindowView {
public:
    virtual ~WindowView() = default;

    // Runs `change` later on the window's thread and returns at once; called
    // from any thread. Changes posted to a window that has gone are dropped.
    virtual void post(std::function<void()> change) = 0;

    // Everything below is called on the window's thread.
    virtual void enableControl(Control control, bool enabled) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setDownloadText(const std::string& text) = 0;
    virtual void showImage(const std::string& path, const std::string& product) = 0;
    // The text of the port-list item the field names; nullopt when it names none.
    virtual std::optional<std::string> selectedPortText() = 0;
    // A modal box owned by the window; `detail`, when not empty, under the text.
    virtual MessageAnswer showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) = 0;
    // Boxes with a question still open go away, answered Cancel.
    virtual void closeOpenQuestions() = 0;
    // The open-file dialog: the chosen file's full path, empty when cancelled.
    virtual std::string chooseImageFile() = 0;
    // Moves the keyboard focus to a push button (Enter presses it).
    virtual void focusControl(Control control) = 0;
    // The system's warning sound.
    virtual void beep() = 0;

    // The progress bar: its range and position (as the control takes them),
    // and its text (nothing shown when not visible).
    virtual void drawProgressBar(int range, int position) = 0;
    virtual void drawProgressText(bool visible, const std::string& text) = 0;
    virtual void markProgressBar(BarMark mark) = 0;
    // While on, the view calls WindowController::OnCountdownTick a few times
    // a second, so the time left counts down through the long waits.
    virtual void runCountdown(bool on) = 0;

    // A download or test started on `port`: the port list holds still and
    // what the window remembers is saved. It ended: the list follows the
    // machine's ports again.
    virtual void runStarted(const std::string& port) = 0;
    virtual void runEnded() = 0;
};

}  // namespace tavrin
