// SPDX-License-Identifier: MIT
#pragma once
// A pseudo-terminal for tests of the serial layer: the port under test opens
// the slave by name, the test plays the device on the master. Both ends stay
// open for the fixture's lifetime (a master whose last slave fd closed reads EIO).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master() const { return master_; }
    const std::string& slaveName() const { return slaveName_; }

    // What the port sent: reads the master until `count` bytes came or the
    // timeout passed.
    std::vector<std::uint8_t> readFromPort(std::size_t count,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Everything the port sent so far, without waiting.
    std::vector<std::uint8_t> drain();
    // The device goes away, as an unplugged adapter does.
    void closeMaster();
    // The device answers.
    bool answer(const std::vector<std::uint8_t>& bytes);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

}  // namespace tavrin::test
