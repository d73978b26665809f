// SPDX-License-Identifier: MIT
// No key starts a download by accident: after any box the focus goes to the
// Serial field (Open while a run goes on), never to Download, and a Download
// or Test press within half a second of a box closing is the same key again
// (a double press, a bounce, a scanner's CR) and is ignored; in virtual
// time. A close refused during a download says why.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "controller_rig.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

struct BoxCase {
    const char* name;
    // Puts a box up and answers it; the window is idle after it, or busy.
    void (*box)(ControllerRig& rig);
    bool busyAfter;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class AfterABox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(AfterABox, TheFocusIsSafeAndAPressWithinHalfASecondIsIgnored) {
    const BoxCase c = GetParam();
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    c.box(rig);
    ASSERT_FALSE(rig.view.messages().empty());
    EXPECT_EQ(rig.view.downloadFocused(), 0);
    EXPECT_EQ(rig.view.focused(), c.busyAfter ? Control::Open : Control::Serial);

    const std::size_t boxes = rig.view.messages().size();
    const int opens = rig.port.opens();
    const WindowState state = rig.controller.state();
    auto nothingHappened = [&] {
        return rig.view.messages().size() == boxes && rig.port.opens() == opens &&
               rig.controller.state() == state && !(state == WindowState::Idle && rig.controller.engine().IsBusy());
    };
    rig.controller.OnBnClickedDownload();
    rig.controller.OnBnClickedTest();
    EXPECT_TRUE(nothingHappened()) << "the press that answered the box, again";
    rig.time.advance(499ms);
    rig.controller.OnBnClickedDownload();
    rig.controller.OnBnClickedTest();
    EXPECT_TRUE(nothingHappened()) << "a bounce 499 ms later";

    // Half a second on, a press is deliberate: Download starts again (or,
    // while a download runs, asks "STOP?" again).
    rig.time.advance(1ms);
    rig.view.user.answer(MessageAnswer::Cancel);
    rig.controller.OnBnClickedDownload();
    EXPECT_FALSE(nothingHappened());
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterABox,
    ::testing::Values(
        BoxCase{"failed_run",
                [](ControllerRig& rig) {
                    rig.port.failWrite(3);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.idleAgain());
                },
                false},
        BoxCase{"refused_start",
                [](ControllerRig& rig) {
                    rig.port.failClaim("held by process 42");
                    rig.controller.OnBnClickedDownload();
                },
                false},
        BoxCase{"file_error_at_open",
                [](ControllerRig& rig) {
                    Bytes damaged = ImageOf("BAD");
                    damaged.back() ^= 0x01;
                    rig.open(rig.file(damaged));
                },
                false},
        BoxCase{"stop_answered_keep_going",
                [](ControllerRig& rig) {
                    rig.clock.hold(true);
                    rig.controller.OnBnClickedDownload();
                    ASSERT_TRUE(rig.heldWait());
                    rig.view.user.answer(MessageAnswer::Cancel);
                    rig.controller.OnBnClickedDownload();
                },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

// However a download ends, the next one takes a press on Download: the focus
// is never put there, neither at the start, nor after Open, nor at the end.
TEST(WindowFocus, NeverGoesToDownload) {
    ControllerRig rig;
    EXPECT_EQ(rig.view.focused(), Control::Serial);
    rig.open(rig.file(ImageOf("PLAIN")));
    EXPECT_EQ(rig.view.focused(), Control::Serial);
    rig.download();
    EXPECT_EQ(rig.view.focused(), Control::Serial);
    EXPECT_EQ(rig.view.downloadFocused(), 0);
}

// The close button and Alt+F4 during a download: refused, and the status
// line says why (a beep alone tells nobody anything).
TEST(WindowClose, RefusedDuringADownloadWithTheReasonOnTheStatusLine) {
    ControllerRig rig;
    rig.open(rig.file(ImageOf("PLAIN")));
    rig.clock.hold(true);
    rig.controller.OnBnClickedDownload();
    ASSERT_TRUE(rig.heldWait());
    EXPECT_FALSE(rig.controller.OnClose());
    EXPECT_EQ(rig.view.beeps(), 1);
    EXPECT_EQ(rig.view.status(), "The window does not close during a download: press Cancel to stop it first.");
    rig.clock.hold(false);
    rig.clock.release();
    ASSERT_TRUE(rig.idleAgain());
    EXPECT_EQ(rig.view.status(), "Download Complete!");
    EXPECT_TRUE(rig.controller.OnClose());
}

}  // namespace
}  // namespace tavrin::testing
