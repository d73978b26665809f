// SPDX-License-Identifier: MIT
// DownloadEngine: the receive watcher, one per port session.
#include "engine/download_engine.h"

namespace tavrin {
namespace {

// How often a watcher that can no longer wait on the line looks whether the
// device is still there.
constexpr std::chrono::milliseconds kHangUpLookInterval{100};

}  // namespace

PortResult DownloadEngine::DeviceGone() const {
    return PortResult::failure(PortCause::NotFound, SystemCode::none(),
                               stateRecord_.m_strPort + ": the device has gone (the line hung up)");
}

void DownloadEngine::PortLost() {
    {
        // The run ends on this, before any write could fail and say why.
        std::lock_guard lock(errorMutex_);
        lastPortError_ = DeviceGone();
    }
    // Every later write would go nowhere (or, after a reopen, into whatever
    // took the name).
    portLost_ = true;
    stateRecord_.m_stopEvent.set();
}

bool DownloadEngine::HungUpBeforeClose() {
    while (!watcherStop_.waitFor(kHangUpLookInterval)) {
        if (port_.hungUp()) return true;
    }
    return false;
}

// The watcher is there to see the device go while the worker waits. Nobody
// reads the answer bytes, so once some arrived the input stays ready and a
// wait on the line would return at once: from then on the watcher only looks
// for a hang-up now and then, until the session closes.
void DownloadEngine::RxWatcherThread() {
    while (stateRecord_.m_bRunning) {
        if (port_.bytesWaiting() >= 1) {
            if (HungUpBeforeClose()) PortLost();
            return;
        }
        switch (port_.waitForInput()) {
            case InputWait::DataArrived:
            case InputWait::Woken: break;
            case InputWait::HungUp:
                PortLost();
                return;
            case InputWait::Failed: return;
        }
    }
}

}  // namespace tavrin
