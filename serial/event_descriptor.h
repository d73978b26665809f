// SPDX-License-Identifier: MIT
#pragma once
// A descriptor that poll() sees readable from raise() until clear(), so that
// one thread can end another's poll: an eventfd on Linux (a pipe would do on
// another POSIX system).

namespace tavrin {

class EventDescriptor {
public:
    EventDescriptor();
    ~EventDescriptor();
    EventDescriptor(const EventDescriptor&) = delete;
    EventDescriptor& operator=(const EventDescriptor&) = delete;

    // False when the system could not make one (out of descriptors).
    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Any thread; raising twice before a clear() is raising once.
    void raise();
    void clear();
    bool raised() const;

private:
    int fd_;
};

}  // namespace tavrin
