// SPDX-License-Identifier: MIT
// DownloadEngine: the port session (open, write, close) under the port lock.
#include <system_error>

#include "engine/download_engine.h"

namespace tavrin {

bool DownloadEngine::OpenPort(const std::string& portName, Parity parity, std::uint32_t baud) {
    std::lock_guard lock(portMutex_);
    // As a start does: the session flag is up before the watcher looks.
    record_.m_bRunning = true;
    const bool opened = OpenPortLocked(portName, LineSetting{baud, parity});
    if (!opened) record_.m_bRunning = false;
    return opened;
}

std::size_t DownloadEngine::WritePort(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard lock(portMutex_);
    if (!port_.isOpen()) return 0;
    return port_.write(bytes, count);
}

void DownloadEngine::ClosePortSession() {
    std::lock_guard lock(portMutex_);
    ClosePortSessionLocked();
}

bool DownloadEngine::OpenPortLocked(const std::string& portName, const LineSetting& setting) {
    if (port_.isOpen() || record_.m_watcher.joinable()) {
        // A session left open would leave its watcher behind; close it, but
        // keep the caller's flag.
        const bool running = record_.m_bRunning;
        ClosePortSessionLocked();
        record_.m_bRunning = running;
    }
    PortResult opened = port_.open(portName, setting);
    if (!opened) {
        std::lock_guard lock(errorMutex_);
        lastPortError_ = std::move(opened);
        return false;
    }
    try {
        record_.m_watcher = std::thread([this] { RxWatcherThread(); });
    } catch (const std::system_error& e) {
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

void DownloadEngine::ClosePortSessionLocked() {
    // The flag goes first so that the woken watcher ends at its loop test.
    record_.m_bRunning = false;
    record_.m_rxGate.set();
    port_.wake();
    if (record_.m_watcher.joinable()) record_.m_watcher.join();
    if (port_.isOpen()) port_.close();
}

}  // namespace tavrin
