// SPDX-License-Identifier: MIT
#pragma once
// What the window controller asks of a window toolkit: the controls it
// changes, the boxes and file dialog it shows, where the frame goes, and the
// window's thread. The Qt window and the Win32 dialog each implement it; a
// test can too. A view draws, places and posts: what to show, and when, is
// the controller's.

#include <functional>
#include <optional>
#include <string>

#include "window/port_choices.h"
#include "window/remembered_window.h"

namespace tavrin {

// The controls the controller enables, disables and puts the focus on.
// Serial is the unit's serial field (a line edit named "Serial").
enum class Control { Download, Quit, PortList, Open, Test, Serial };

// OkCancel, YesNo and StopOrKeepGoing ask a question whose safe answer is
// Cancel (No, Keep going): it is the default button and Esc's. Yes and Stop
// answer Ok. StopOrKeepGoing's buttons read text::kStopButton and
// text::kKeepGoingButton.
enum class MessageButtons { Ok, OkCancel, YesNo, StopOrKeepGoing };
enum class MessageAnswer { Ok, Cancel };

// The port list's field as it stands: its text, and whether that text is
// typed (no item is current, or the field says other than the current
// item's own text).
struct PortField {
    std::string text;
    bool typed = false;
};

// How the bar tells a finished run from across the bench: its colour (on
// Windows its error state), and a word beside it (BarMarkWord) that does not
// depend on colour. The status text says the same at length.
enum class BarMark { None, Complete, Failed, Cancelled };

// The last download's verdict, tied to its unit, on a line of its own under
// the status line: "Download Complete! 14:32:05 · SN 0815" (empty: none).
// Once it is the previous unit's (another port, the adapter gone, a new
// serial), `greyed` greys this line and the status line, and `heading`
// ("Previous unit:") goes over them.
struct UnitVerdict {
    std::string heading;
    std::string line;
    bool greyed = false;
};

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
    // The loaded image's identity, two lines under its path (size and
    // CRC-32; the way in and the expected time).
    virtual void showImageIdentity(const std::string& text) = 0;
    virtual void showVerdict(const UnitVerdict& verdict) = 0;
    // The Serial field: its text as typed, and a text put into it. The view
    // calls WindowController::OnSerialEdited as the text changes and
    // OnSerialEntered at Enter in the field (Enter presses no button there).
    virtual std::string serialField() = 0;
    virtual void setSerialText(const std::string& text) = 0;
    // The port list: its field, the model's items and selection drawn (the
    // field then shows the selected item's own text, or nothing), and a text
    // put back into the field as typed.
    virtual PortField portField() = 0;
    virtual void showPorts(const PortChoices& ports) = 0;
    virtual void setPortFieldText(const std::string& text) = 0;
    // A modal box owned by the window; `detail`, when not empty, under the text.
    virtual MessageAnswer showMessage(const std::string& text, MessageButtons buttons, const std::string& detail) = 0;
    // Boxes with a question still open go away, answered Cancel.
    virtual void closeOpenQuestions() = 0;
    // The open-file dialog, opening in `folder`: the chosen file's full
    // path, empty when cancelled. The user's home folder, where it opens
    // when nothing else is known.
    virtual std::string chooseImageFile(const std::string& folder) = 0;
    virtual std::string homeFolder() = 0;
    // Moves the keyboard focus to a control (Enter presses a button).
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

    // The frame: put where it was left (when a screen still shows that
    // place; the toolkit's own place otherwise), and where it is now (its
    // normal frame and whether it is maximized) when the toolkit knows.
    virtual void placeWindow(const std::optional<WindowPlace>& place) = 0;
    virtual std::optional<WindowPlace> windowPlace() = 0;
};

}  // namespace tavrin
