// SPDX-License-Identifier: MIT
// The watcher on a sysfs tree built here: adapters appear and vanish, and
// the watcher reports each change once, from a rescan or its own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/port_watcher.h"
#include "support/fake_sysfs.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

const std::string kUsb = "pci0000:00/0000:00:14.0/usb1";

// The reports, as a window would collect them.
class Reports {
public:
    void add(const std::vector<PortInfo>& ports) {
        std::lock_guard lock(mutex_);
        lists_.push_back(ports);
        changed_.notify_all();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return lists_.size();
    }
    // The device paths of the latest report's adapters (past COM1 ... COM8).
    std::vector<std::string> adapters() {
        std::lock_guard lock(mutex_);
        return adaptersOf(lists_.back());
    }
    // Waits until a report lists exactly `wanted` as adapters.
    bool waitFor(const std::vector<std::string>& wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return !lists_.empty() && adaptersOf(lists_.back()) == wanted; });
    }

private:
    static std::vector<std::string> adaptersOf(const std::vector<PortInfo>& ports) {
        std::vector<std::string> paths;
        for (std::size_t i = 8; i < ports.size(); ++i) paths.push_back(ports[i].devicePath);
        return paths;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<PortInfo>> lists_;
};

TEST(PortWatcher, ReportsEachChangeOnce) {
    FakeSysfs sys;
    Reports reports;
    PortWatcher watcher([&sys] { return ListPortsUnder(sys.root(), sys.devRoot()); },
                        [&reports](const std::vector<PortInfo>& ports) { reports.add(ports); });

    EXPECT_TRUE(watcher.Rescan());  // the first list, even without adapters
    EXPECT_EQ(reports.adapters(), std::vector<std::string>{});
    EXPECT_FALSE(watcher.Rescan());

    sys.addProduct(kUsb + "/1-2", "FT232R USB UART");
    sys.addTty("ttyUSB0", kUsb + "/1-2/1-2:1.0/ttyUSB0");
    EXPECT_TRUE(watcher.Rescan());
    EXPECT_EQ(reports.adapters(), std::vector<std::string>{"/dev/ttyUSB0"});
    EXPECT_FALSE(watcher.Rescan());

    // udev adds the stable link a moment after the tty: that is a change too.
    sys.addByIdLink("usb-FTDI_FT232R_USB_UART_A1-if00-port0", "ttyUSB0");
    EXPECT_TRUE(watcher.Rescan());

    sys.addTty("ttyACM0", kUsb + "/1-3/1-3:1.0");
    EXPECT_TRUE(watcher.Rescan());
    EXPECT_EQ(reports.adapters(), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0"}));

    sys.removeTty("ttyUSB0");
    sys.removeByIdLink("usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    EXPECT_TRUE(watcher.Rescan());
    EXPECT_EQ(reports.adapters(), std::vector<std::string>{"/dev/ttyACM0"});
    EXPECT_EQ(reports.count(), 5u);
}

// On its own thread it sees adapters come and go, and stops when told.
TEST(PortWatcher, WatchingFollowsTheTree) {
    FakeSysfs sys;
    Reports reports;
    PortWatcher watcher([&sys] { return ListPortsUnder(sys.root(), sys.devRoot()); },
                        [&reports](const std::vector<PortInfo>& ports) { reports.add(ports); });
    watcher.WatchEvery(20ms);
    ASSERT_TRUE(reports.waitFor({}));
    sys.addTty("ttyUSB4", kUsb + "/1-4/1-4:1.0/ttyUSB4");
    EXPECT_TRUE(reports.waitFor({"/dev/ttyUSB4"}));
    sys.removeTty("ttyUSB4");
    EXPECT_TRUE(reports.waitFor({}));

    // Stopping does not wait out the interval.
    watcher.WatchEvery(std::chrono::hours(1));
    std::this_thread::sleep_for(50ms);
    const auto stopAsked = std::chrono::steady_clock::now();
    watcher.StopWatching();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, 2s);
    const std::size_t reported = reports.count();
    sys.addTty("ttyUSB5", kUsb + "/1-5/1-5:1.0/ttyUSB5");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports.count(), reported);
}

}  // namespace
}  // namespace tavrin
