// SPDX-License-Identifier: MIT
#pragma once
// Adapters come and go while a window is open. The watcher scans the ports
// when asked (Windows: on WM_DEVICECHANGE) or every second or so on a thread
// of its own (Linux, where a rescan of /sys/class/tty is cheap), and reports
// the list only when it has changed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/port_list.h"

namespace tavrin {

class PortWatcher {
public:
    using Scan = std::function<std::vector<PortInfo>()>;
    // Called on the thread that rescans, with the new list. It must not
    // block (a window posts the list to its own thread) and must not call
    // back into the watcher.
    using Report = std::function<void(const std::vector<PortInfo>&)>;

    // `scan` is ListPorts, or a scan of a tree built for a test.
    PortWatcher(Scan scan, Report report);
    ~PortWatcher();
    PortWatcher(const PortWatcher&) = delete;
    PortWatcher& operator=(const PortWatcher&) = delete;

    // Scans now and reports when the list differs from the one last reported
    // (the first scan always reports). True when it reported. Any thread.
    bool Rescan();

    // Rescans every `interval` on a thread of its own until StopWatching or
    // the destructor; the first rescan comes at once.
    void WatchEvery(std::chrono::milliseconds interval);
    void StopWatching();

private:
    void Watch(std::chrono::milliseconds interval);

    Scan scan_;
    Report report_;
    std::mutex rescanMutex_;
    bool reported_ = false;
    std::vector<PortInfo> last_;

    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavrin
