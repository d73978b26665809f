// SPDX-License-Identifier: MIT
// DownloadEngine: construction, teardown and the small shared helpers.
#include "engine/download_engine.h"

namespace tavrin {

DownloadEngine::DownloadEngine(EngineReports& window, SerialPort& port, Clock& clock)
    : window_(window), port_(port), clock_(clock) {}

DownloadEngine::~DownloadEngine() {
    // Stops without a word to the front end, which may be going away; the
    // worker still reports its end, and the front end must take it.
    stopping_ = true;
    port_.abortWrite();
    {
        std::lock_guard lock(portMutex_);
        ReleasePortLocked();
        stateRecord_.m_stopEvent.set();
    }
    if (stateRecord_.m_worker.joinable()) stateRecord_.m_worker.join();
}

RunEnd DownloadEngine::WaitUntilIdle() {
    std::unique_lock lock(endMutex_);
    idleChanged_.wait(lock, [this] { return endReported_; });
    return end_;
}

std::string DownloadEngine::LastPortError() const {
    std::lock_guard lock(errorMutex_);
    return lastPortError_.reason;
}

bool DownloadEngine::SetEnd(RunEnd end) {
    std::lock_guard lock(endMutex_);
    if (outcome_ != Outcome::Running) return false;
    outcome_ = end.outcome;
    end_ = std::move(end);
    return true;
}

void DownloadEngine::Status(const std::string& text) {
    if (!stopping_) window_.statusText(text);
}

void DownloadEngine::ProgressRange(ProgressPhase phase, std::uint32_t total) {
    phase_ = phase;
    range_ = total;
}

void DownloadEngine::Progress(std::uint32_t position) {
    (phase_ == ProgressPhase::Boot ? bootSent_ : mainSent_) = position;
    if (!stopping_) window_.progress({phase_, position, range_});
}

}  // namespace tavrin
