// SPDX-License-Identifier: MIT
#pragma once
// The window's taskbar button shows the download's progress (Windows 7 and
// later: ITaskbarList3), green while it runs, red when it failed, so an
// operator sees it from across the bench even with the window covered.
// Where the interface is missing (older systems, wine without a taskbar)
// every call does nothing.

#include <windows.h>

#include <cstdint>

#include "window/taskbar_mirror.h"

struct ITaskbarList3;

namespace tavrin {

class TaskbarProgress {
public:
    enum class State { None, Normal, Error };

    // `window` is the top-level window whose button shows it. Create it once
    // the button exists (after the "TaskbarButtonCreated" message, or the
    // window's first show); before then Windows ignores the calls.
    explicit TaskbarProgress(HWND window);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    bool available() const { return taskbar_ != nullptr; }
    // None clears the button; Normal and Error show `done` of `total`.
    void show(State state, std::uint64_t done = 0, std::uint64_t total = 0);
    // What the window's TaskbarMirror says the button shows.
    void show(const TaskbarShown& shown);

private:
    HWND window_;
    bool comStarted_ = false;
    ITaskbarList3* taskbar_ = nullptr;
};

}  // namespace tavrin
