// SPDX-License-Identifier: MIT
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

namespace tavrin::test {

// Plays the device on a non-blocking master: drain takes what is there, while readFromPort waits
// with poll. An fd of -1 marks an end that is not open.
PtyPair::PtyPair() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slaveName_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

std::vector<std::uint8_t> PtyPair::readFromPort(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        // Worked out anew each round, so the timeout covers the whole call, not each chunk.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        // A chunk is kept whole, so the result can exceed `count`: asked for 10, reads of 3 and 20
        // bytes return 23.
        if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    return bytes;
}

std::vector<std::uint8_t> PtyPair::drain() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    ssize_t n;
    while ((n = ::read(master_, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    // Keeps the destructor from closing the number again, when it may already belong to another
    // file.
    master_ = -1;
}

bool PtyPair::answer(const std::vector<std::uint8_t>& bytes) {
    // A partial write counts as failure.
    return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace tavrin::test
