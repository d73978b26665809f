// SPDX-License-Identifier: MIT
// DownloadEngine: the receive watcher, one per port session.
#include "engine/download_engine.h"

namespace tavrin {
namespace {

// How often a watcher held at the gate looks whether the device is still there.
constexpr std::chrono::milliseconds kHangUpLookInterval{100};

}  // namespace

void DownloadEngine::PortLost() {
    // Every later write would go nowhere (or, after a reopen, into whatever
    // took the name).
    portLost_ = true;
    record_.m_hStopEvent.set();
}

bool DownloadEngine::WaitForGateUnlessHungUp() {
    while (!record_.m_hRxGate.waitFor(kHangUpLookInterval)) {
        if (port_.hungUp()) return false;
    }
    return true;
}

// Nobody reads the answer bytes, so once some arrived the queue stays
// non-empty and the watcher waits on the gate, which only a closing session
// opens: one notification at the first arrival, one at the close.
int DownloadEngine::RxWatcherThread() {
    while (record_.m_bRunning != 0) {
        if (port_.bytesWaiting() >= 1) {
            if (!WaitForGateUnlessHungUp()) {
                PortLost();
                return -1;
            }
            record_.m_hRxGate.reset();
            window_.dataArrived();
        } else {
            switch (port_.waitForInput()) {
                case InputWait::DataArrived:
                case InputWait::Woken: break;
                case InputWait::HungUp:
                    PortLost();
                    return -1;
                case InputWait::Failed: return -1;
            }
        }
    }
    return 0;
}

}  // namespace tavrin
