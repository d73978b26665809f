// SPDX-License-Identifier: MIT
#include "winapp/serve_while_waiting_windows.h"

#include <windows.h>

#include <thread>

namespace tavrin {

void RunWhileServingWindow(const std::function<void()>& blockingCall) {
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
        blockingCall();  // nothing to wait on: the call runs here, unserved
        return;
    }
    std::thread helper([&] {
        blockingCall();
        ::SetEvent(done);
    });
    for (;;) {
        const DWORD woke = ::MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woke != WAIT_OBJECT_0 + 1) break;
        // Looking at the queue delivers the messages sent to this thread.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    helper.join();
    ::CloseHandle(done);
}

}  // namespace tavrin
