// SPDX-License-Identifier: MIT
// DownloadEngine: the port session (open, write, close) under the port lock.
#include <system_error>

#include "engine/download_engine.h"

namespace tavrin {

void DownloadEngine::ClosePortSession() {
    std::lock_guard lock(portMutex_);
    ClosePortSessionLocked();
}

bool DownloadEngine::OpenPortLocked(const std::string& portName, const LineSetting& setting) {
    if (port_.isOpen() || stateRecord_.m_watcher.joinable()) {
        // A session left open would leave its watcher behind; close it, but
        // keep the caller's flag.
        const bool running = stateRecord_.m_bRunning;
        ClosePortSessionLocked();
        stateRecord_.m_bRunning = running;
    }
    PortResult opened = port_.open(portName, setting);
    if (!opened) {
        std::lock_guard lock(errorMutex_);
        lastPortError_ = std::move(opened);
        return false;
    }
    watcherStop_.reset();
    try {
        stateRecord_.m_watcher = std::thread([this] { RxWatcherThread(); });
    } catch (const std::system_error& e) {
        watcherStop_.set();
        port_.close();
        std::lock_guard lock(errorMutex_);
        lastPortError_ = PortResult::failure(PortCause::Other, SystemCode::fromErrno(e.code().value()),
                                             std::string("cannot start the receive watcher: ") + e.what());
        return false;
    }
    return true;
}

void DownloadEngine::ReleasePortLocked() {
    ClosePortSessionLocked();
    port_.release();
}

void DownloadEngine::StopWatcherLocked() {
    // The flag goes first so that the woken watcher ends at its loop test.
    stateRecord_.m_bRunning = false;
    watcherStop_.set();
    port_.wake();
    if (stateRecord_.m_watcher.joinable()) stateRecord_.m_watcher.join();
}

void DownloadEngine::ClosePortSessionLocked() {
    StopWatcherLocked();
    if (port_.isOpen()) port_.close();
}

}  // namespace tavrin
