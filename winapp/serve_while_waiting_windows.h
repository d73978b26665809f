// SPDX-License-Identifier: MIT
#pragma once
// The engine's threads change the window only through messages sent to the
// window's thread, which return once it has carried them out. When the
// window's thread itself waits on the engine (a Cancel joining a step, a start
// racing the first step, the window going away), both would wait forever.
// Engine calls from the window therefore run on a helper thread while the
// window's thread keeps taking the sent messages.

#include <functional>

namespace tavrin {

// Runs `blockingCall` on a helper thread and serves messages sent to the
// calling (window) thread until it returns. Posted messages (clicks, keys)
// stay queued meanwhile, so no button press starts anything during the wait.
void RunWhileServingWindow(const std::function<void()>& blockingCall);

}  // namespace tavrin
