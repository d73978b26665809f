// SPDX-License-Identifier: MIT
#pragma once
// What the window's taskbar button shows, followed from what the window is
// told to draw on its bar: the bar's position while a download runs, red
// (with the position it stopped at) once one failed or was cancelled, until
// the next start, and nothing while idle otherwise. An operator with the
// window covered sees from the button whether the unit is done.

#include <cstdint>

#include "window/window_view.h"

namespace tavrin {

struct TaskbarShown {
    enum class State { None, Normal, Error };
    State state = State::None;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const TaskbarShown&) const = default;
};

class TaskbarMirror {
public:
    // Each returns what the button shows from then on.
    // The window counts the time left while a download runs.
    TaskbarShown running(bool on);
    TaskbarShown bar(int range, int position);
    TaskbarShown mark(BarMark mark);
    TaskbarShown shown() const;

private:
    bool running_ = false;
    bool failed_ = false;
    int range_ = 0;
    int position_ = 0;
};

}  // namespace tavrin
