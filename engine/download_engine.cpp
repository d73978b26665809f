// SPDX-License-Identifier: MIT
// DownloadEngine: construction, teardown and the small shared helpers.
#include "engine/download_engine.h"

namespace tavrin {

DownloadEngine::DownloadEngine(WindowOperations& window, SerialPort& port, Clock& clock)
    : window_(window), port_(port), clock_(clock) {}

DownloadEngine::~DownloadEngine() {
    // The window may already be going away: stop without touching it.
    stopping_ = true;
    port_.abortWrite();
    {
        std::lock_guard lock(portMutex_);
        ReleasePortLocked();
        record_.m_hStopEvent.set();
    }
    if (record_.m_pWorker.joinable()) record_.m_pWorker.join();
}

bool DownloadEngine::Initialise() { return record_.Initialise(); }

DownloadOutcome DownloadEngine::WaitUntilIdle() {
    std::unique_lock lock(idleMutex_);
    idleChanged_.wait(lock, [this] { return !busy_.load(); });
    return outcome_.load();
}

std::string DownloadEngine::LastPortError() const {
    std::lock_guard lock(errorMutex_);
    return lastPortError_;
}

void DownloadEngine::SetOutcome(DownloadOutcome outcome) {
    // The first ending wins: a Cancel during a failure's message box stays a
    // failure, a failure after Cancel stays a cancel.
    DownloadOutcome running = DownloadOutcome::Running;
    outcome_.compare_exchange_strong(running, outcome);
}

void DownloadEngine::Status(const std::string& text) {
    if (!stopping_) window_.setStatusText(text);
}

void DownloadEngine::Progress(std::uint32_t position) {
    if (!stopping_) window_.setProgressPosition(position);
}

}  // namespace tavrin
