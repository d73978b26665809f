// SPDX-License-Identifier: MIT
#include "engine/manual_reset_event.h"

namespace tavrin {

// The flag changes under the mutex, so a waiter cannot miss it between its check and its sleep.
// Notifying after the unlock spares woken threads a wait for the mutex.
void ManualResetEvent::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void ManualResetEvent::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // Spurious wake-ups go back to waiting; at the deadline the flag's current value is the
    // result.
    return changed_.wait_until(lock, deadline, [this] { return set_; });
}

}  // namespace tavrin
