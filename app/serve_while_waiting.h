// SPDX-License-Identifier: MIT
#pragma once
// The engine's threads change the window only through calls that wait until
// the window's thread has carried them out. When the window's thread itself
// waits on the engine (a Cancel joining a step, a start racing the first
// step), both would wait forever. Engine calls from the window therefore run
// on a helper thread while the window's thread keeps serving those calls.

#include <functional>

namespace tavrin {

// Runs `blockingCall` on a helper thread and serves queued calls on the
// calling (window) thread until it returns. User input is held back (not
// dropped) meanwhile, so no button press starts anything during the wait.
void RunWhileServingWindow(const std::function<void()>& blockingCall);

}  // namespace tavrin
