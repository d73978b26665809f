// SPDX-License-Identifier: MIT
#include "serial/port_watcher.h"

#include <utility>

namespace tavrin {

PortWatcher::PortWatcher(Scan scan, Report report) : scan_(std::move(scan)), report_(std::move(report)) {}

PortWatcher::~PortWatcher() { StopWatching(); }

bool PortWatcher::Rescan() {
    // Held from the scan to the report, so two rescans at once (the thread
    // and a device message) cannot report an older list last.
    std::lock_guard lock(rescanMutex_);
    std::vector<PortInfo> ports = scan_();
    if (reported_ && ports == last_) return false;
    last_ = std::move(ports);
    reported_ = true;
    report_(last_);
    return true;
}

void PortWatcher::WatchEvery(std::chrono::milliseconds interval) {
    StopWatching();
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this, interval] { Watch(interval); });
}

void PortWatcher::StopWatching() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopChanged_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PortWatcher::Watch(std::chrono::milliseconds interval) {
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        lock.unlock();
        Rescan();
        lock.lock();
        stopChanged_.wait_for(lock, interval, [this] { return stopping_; });
    }
}

}  // namespace tavrin
