// SPDX-License-Identifier: MIT
// A backend must say how it holds a port for a whole run, cuts a write short,
// sees a hang-up and explains a failed write: one that only opens, writes and
// closes does not compile, since it would download while losing exclusive use
// and a quick Cancel.

#include <gtest/gtest.h>

#include <type_traits>

#include "serial/serial_port.h"

namespace tavrin::testing {
namespace {

// The session operations and nothing more.
class SessionOnlyPort : public SerialPort {
public:
    PortResult open(const std::string&, const LineSetting&) override { return PortResult::success(); }
    std::size_t write(const std::uint8_t*, std::size_t count) override { return count; }
    void close() override {}
    bool isOpen() const override { return false; }
    std::size_t bytesWaiting() override { return 0; }
    InputWait waitForInput() override { return InputWait::Woken; }
    void wake() override {}
};

template <typename Port>
struct With : Port {
    PortResult claim(const std::string&) override { return PortResult::success(); }
    void release() override {}
    PortResult writeFailure() const override { return PortResult::success(); }
    bool hungUp() override { return false; }
    void abortWrite() override {}
};

TEST(SerialPortInterface, ABackendWithoutClaimAbortAndHangUpCannotBeMade) {
    static_assert(std::is_abstract_v<SessionOnlyPort>);
    static_assert(!std::is_abstract_v<With<SessionOnlyPort>>);
    SUCCEED();
}

}  // namespace
}  // namespace tavrin::testing
