// SPDX-License-Identifier: MIT
// DownloadEngine: the receive watcher, one per port session.
#include "engine/download_engine.h"

namespace tavrin {
namespace {

// How often a watcher held at the gate looks whether the device is still there.
constexpr std::chrono::milliseconds kHangUpLookInterval{100};

}  // namespace

PortResult DownloadEngine::DeviceGone() const {
    return PortResult::failure(PortCause::NotFound, SystemCode::none(),
                               record_.m_strPort + ": the device has gone (the line hung up)");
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
    record_.m_stopEvent.set();
}

bool DownloadEngine::WaitForGateUnlessHungUp() {
    while (!record_.m_rxGate.waitFor(kHangUpLookInterval)) {
        if (port_.hungUp()) return false;
    }
    return true;
}

// Nobody reads the answer bytes, so once some arrived the queue stays
// non-empty and the watcher waits on the gate, which only a closing session
// opens: one notification at the first arrival, one at the close.
void DownloadEngine::RxWatcherThread() {
    while (record_.m_bRunning) {
        if (port_.bytesWaiting() >= 1) {
            if (!WaitForGateUnlessHungUp()) {
                PortLost();
                return;
            }
            record_.m_rxGate.reset();
            window_.dataArrived();
        } else {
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
}

}  // namespace tavrin
