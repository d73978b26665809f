// SPDX-License-Identifier: MIT
#pragma once
// Everything the engine may do to the window. The Qt dialog, the command line
// and the tests each implement it. Every operation may be called from any
// thread and returns once the change has been taken.

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

class WindowOperations {
public:
    virtual ~WindowOperations() = default;

    virtual void setStatusText(const std::string& text) = 0;
    virtual void setProgressRange(std::uint32_t high) = 0;   // low end is always 0
    virtual void setProgressPosition(std::uint32_t position) = 0;
    virtual void enableDownloadButton(bool enabled) = 0;
    virtual void setDownloadButtonText(const std::string& text) = 0;
    virtual void enableQuitButton(bool enabled) = 0;
    virtual void enablePortList(bool enabled) = 0;
    // Text of the selected port-list item; nullopt when no item is selected.
    virtual std::optional<std::string> selectedPortText() = 0;
    // Modal message box with the application's name as caption; blocks the
    // calling thread until answered. `detail`, when not empty, says why,
    // under the text (the text itself is the program's fixed message).
    virtual MessageAnswer messageBox(const std::string& text, MessageButtons buttons,
                                     const std::string& detail = {}) = 0;
    // Bytes arrived on the port (or its session closed). The window ignores it.
    // Called on the receive watcher, which a closing session joins while it
    // holds the port: it must return without waiting for another thread.
    virtual void notifyDataArrived() {}
};

}  // namespace tavrin
