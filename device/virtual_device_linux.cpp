// SPDX-License-Identifier: MIT
#include "device/virtual_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "serial/tty_modes.h"

namespace tavrin::device {
namespace {

DeviceTime::TimePoint now() { return std::chrono::steady_clock::now(); }

}  // namespace

std::unique_ptr<VirtualDevice> VirtualDevice::Open(std::string& error, PacketObserver observer, Options options) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        error = std::string("cannot create an eventfd: ") + std::strerror(errno);
        ::close(master);
        ::close(slave);
        return nullptr;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<VirtualDevice>(new VirtualDevice(master, slave, wake, name, std::move(observer), options));
}

VirtualDevice::VirtualDevice(int master, int slave, int wake, std::string path, PacketObserver observer, Options options)
    : master_(master),
      slave_(slave),
      wake_(wake),
      path_(std::move(path)),
      observer_(std::move(observer)),
      options_(options),
      framer_(options.silence),
      session_(options.gapTolerance, options.lateSighting),
      thread_([this] { listen(); }) {
    // A thread just made waits for a CPU like any other; on a busy machine
    // that can be tens of ms, and bytes sent meanwhile would be timed (and
    // their line setting read) only then.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
}

VirtualDevice::~VirtualDevice() {
    stop();
    ::close(master_);
    ::close(slave_);
    ::close(wake_);
}

void VirtualDevice::stop() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void VirtualDevice::listen() {
    // Every packet's time is when this thread saw it; where the system allows,
    // let it run the moment bytes arrive rather than after whatever else is busy.
    // It only ever blocks in poll, so it cannot starve anything.
    sched_param priority{};
    priority.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    {
        std::lock_guard lock(mutex_);
        ready_ = true;
    }
    changed_.notify_all();

    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::vector<ReceivedPacket> packets;
    std::uint8_t buffer[4096];
    const int silenceMs = int(duration_cast<milliseconds>(options_.silence).count()) + 1;
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, framer_.pending() ? silenceMs : -1);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // The setting now is the one these bytes came under: the sender
            // waits for them to leave the wire before it changes it.
            const DeviceTime::TimePoint at = now();
            const std::optional<LineSetting> setting = ReadTtyLineSetting(master_);
            for (;;) {
                const ssize_t got = ::read(master_, buffer, sizeof buffer);
                if (got <= 0) break;
                framer_.feed(at, setting, buffer, std::size_t(got), packets);
                {
                    std::lock_guard lock(mutex_);
                    bytes_ += std::uint64_t(got);
                    if (options_.keepBytes) kept_.insert(kept_.end(), buffer, buffer + got);
                }
                // A sender that never pauses keeps this loop going: judge as
                // we go so the packets waiting stay those of one read.
                take(packets);
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // No slave is open; cannot happen while we hold ours, but never spin on it.
            ::usleep(1000);
        }
        framer_.idle(now(), packets);
        take(packets);
    }
    framer_.flush(packets);
    take(packets);
    std::lock_guard lock(mutex_);
    listening_ = false;
    changed_.notify_all();
}

void VirtualDevice::take(std::vector<ReceivedPacket>& packets) {
    for (const ReceivedPacket& packet : packets) {
        PacketRecord record;
        {
            std::lock_guard lock(mutex_);
            record = session_.accept(packet);
            if (records_.size() < options_.keptRecords) records_.push_back(record);
        }
        changed_.notify_all();
        if (observer_) observer_(record);
    }
    packets.clear();
}

bool VirtualDevice::waitForEnd(DeviceTime::Duration timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return session_.ended() || !listening_; }) && session_.ended();
}

bool VirtualDevice::waitForPackets(std::size_t count, DeviceTime::Duration timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return session_.packets() >= count || !listening_; }) &&
           session_.packets() >= count;
}

DeviceVerdict VirtualDevice::verdict() const {
    std::lock_guard lock(mutex_);
    return session_.verdict();
}

std::vector<PacketRecord> VirtualDevice::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::uint8_t> VirtualDevice::receivedBytes() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::uint64_t VirtualDevice::bytesReceived() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace tavrin::device
