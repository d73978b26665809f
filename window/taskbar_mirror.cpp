// SPDX-License-Identifier: MIT
#include "window/taskbar_mirror.h"

#include <algorithm>

namespace tavrin {

TaskbarShown TaskbarMirror::running(bool on) {
    // A start clears the last run's mark; its end keeps a failure's.
    if (on) failed_ = false;
    running_ = on;
    return shown();
}

TaskbarShown TaskbarMirror::bar(int range, int position) {
    range_ = range;
    position_ = position;
    return shown();
}

TaskbarShown TaskbarMirror::mark(BarMark mark) {
    // Any other mark, None included, takes a failure's red away, whether or not a run is on.
    failed_ = mark == BarMark::Failed || mark == BarMark::Cancelled;
    return shown();
}

TaskbarShown TaskbarMirror::shown() const {
    if (!running_ && !failed_) return {};
    // Negatives become 0 before the cast, which would turn -1 into a huge count. Position 120 in
    // range 100 gives 100 of 100.
    const auto total = static_cast<std::uint64_t>(std::max(range_, 0));
    const auto done = std::min(static_cast<std::uint64_t>(std::max(position_, 0)), total);
    return {failed_ ? TaskbarShown::State::Error : TaskbarShown::State::Normal, done, total};
}

}  // namespace tavrin
