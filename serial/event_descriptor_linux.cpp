// SPDX-License-Identifier: MIT
#include "serial/event_descriptor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tavrin {

// Uses an eventfd counter as a flag: raising adds one, which makes it readable, and a single read
// zeroes it however often it was raised.
EventDescriptor::EventDescriptor() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventDescriptor::~EventDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

void EventDescriptor::raise() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void EventDescriptor::clear() {
    if (fd_ < 0) return;
    std::uint64_t count = 0;
    // Non-blocking, so clearing an unraised event returns at once.
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}

bool EventDescriptor::raised() const {
    pollfd p{fd_, POLLIN, 0};
    // Zero timeout: looks without waiting or consuming the event.
    return fd_ >= 0 && ::poll(&p, 1, 0) > 0;
}

}  // namespace tavrin
